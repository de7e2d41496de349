#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folders/data_folder.hpp"
#include "folders/writable_folder.hpp"
#include "harventa/core/hash.hpp"
#include "harventa/core/hex.hpp"
#include "harventa/core/stop_program.hpp"
#include "shell/shell_state.hpp"

namespace harventa::app {
namespace {

// How long the end of the program waits for a step of the lock in progress.
constexpr guint kStepEndWaitMs = 5'000;

// Content-blocker rules; their regular expressions have no alternation.
constexpr std::string_view kNetworkLockRules = R"json([
  {"trigger": {"url-filter": "^https?:"}, "action": {"type": "block"}},
  {"trigger": {"url-filter": "^wss?:"}, "action": {"type": "block"}},
  {"trigger": {"url-filter": "^file:"}, "action": {"type": "block"}}
])json";

// A compiled lock is reused only for the same rules.
std::string network_lock_identifier() {
  const auto digest = core::sha256_bytes(std::span(
      reinterpret_cast<const std::uint8_t*>(kNetworkLockRules.data()), kNetworkLockRules.size()));
  return "network-lock-" + core::hex_lower(std::span(digest.bytes).first(8));
}

// Where the lock may be compiled, tried in order: the cache (kept between runs),
// then the user's runtime folder (in memory, kept until the user logs out).
std::vector<std::filesystem::path> lock_folders(const Shell& shell) {
  std::vector<std::filesystem::path> folders{cache_folder(shell.app.data_folder()) /
                                             "content-filters"};
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && std::filesystem::path(runtime).is_absolute()) {
    folders.push_back(std::filesystem::path(runtime) / shell.context.config.identifier /
                      "content-filters");
  }
  return folders;
}

struct LockJob {
  Shell* shell;
  void (*ready)(Shell&);
  std::string identifier = network_lock_identifier();
  std::vector<std::filesystem::path> folders;
  std::size_t tried = 0;
  std::filesystem::path temporary;  // a private temporary folder, the last resort, once made
  bool tried_temporary = false;
  std::vector<std::string> failures;
  WebKitUserContentFilterStore* store = nullptr;
};

void try_next_folder(std::unique_ptr<LockJob> job);

void remove_quietly(const std::filesystem::path& folder) {
  std::error_code ignored;
  if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

// The job has ended: the lock is in place, or it was given up.
void job_ended(Shell& shell) {
  shell.network_lock_pending = false;
  if (shell.network_lock_wait != nullptr) g_main_loop_quit(shell.network_lock_wait);
}

// Once the main loop has ended, the job gives up instead of taking its next step.
bool given_up(std::unique_ptr<LockJob>& job) {
  Shell& shell = *job->shell;
  if (!shell.ending) return false;
  if (job->store != nullptr) g_object_unref(job->store);
  job.reset();
  job_ended(shell);
  return true;
}

std::string take_message(GError* error) {
  std::string text = error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return text;
}

void use_filter(std::unique_ptr<LockJob> job, WebKitUserContentFilter* filter) {
  Shell& shell = *job->shell;
  if (given_up(job)) return webkit_user_content_filter_unref(filter);
  webkit_user_content_manager_add_filter(shell.content, filter);
  webkit_user_content_filter_unref(filter);
  shell.filter_store = job->store;
  if (!job->failures.empty()) {
    std::cerr << "[harventa] warning: the network lock is kept in "
              << webkit_user_content_filter_store_get_path(job->store) << " ("
              << job->failures.front() << ")\n";
  }
  job_ended(shell);
  job->ready(shell);
}

void on_compiled(GObject* store, GAsyncResult* result, gpointer data) {
  std::unique_ptr<LockJob> job(static_cast<LockJob*>(data));
  GError* error = nullptr;
  WebKitUserContentFilter* filter = webkit_user_content_filter_store_save_finish(
      WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error);
  if (filter != nullptr) return use_filter(std::move(job), filter);
  job->failures.push_back(std::string(webkit_user_content_filter_store_get_path(job->store)) +
                          ": " + take_message(error));
  try_next_folder(std::move(job));
}

void on_loaded(GObject* store, GAsyncResult* result, gpointer data) {
  std::unique_ptr<LockJob> job(static_cast<LockJob*>(data));
  GError* error = nullptr;
  WebKitUserContentFilter* filter = webkit_user_content_filter_store_load_finish(
      WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error);
  g_clear_error(&error);  // none compiled there yet, or of another WebKit
  if (filter != nullptr) return use_filter(std::move(job), filter);
  if (given_up(job)) return;
  if (auto cause = unwritable_cause(webkit_user_content_filter_store_get_path(job->store))) {
    job->failures.push_back(std::move(*cause));
    return try_next_folder(std::move(job));
  }
  GBytes* rules = g_bytes_new_static(kNetworkLockRules.data(), kNetworkLockRules.size());
  LockJob& running = *job;
  webkit_user_content_filter_store_save(running.store, running.identifier.c_str(), rules, nullptr,
                                        on_compiled, job.release());
  g_bytes_unref(rules);
}

// The next folder to try, or nothing when none is left.
std::optional<std::filesystem::path> next_folder(LockJob& job) {
  if (job.tried < job.folders.size()) return job.folders[job.tried++];
  if (job.tried_temporary) return std::nullopt;
  job.tried_temporary = true;
  GError* error = nullptr;
  char* made = g_dir_make_tmp("harventa-XXXXXX", &error);
  if (made == nullptr) {
    job.failures.push_back(take_message(error));
    return std::nullopt;
  }
  job.temporary = made;
  g_free(made);
  // Removed when the program ends, whether or not the lock is ever compiled there.
  job.shell->temporary_lock_folder = job.temporary;
  return job.temporary;
}

void try_next_folder(std::unique_ptr<LockJob> job) {
  if (given_up(job)) return;
  if (job->store != nullptr) g_object_unref(job->store);
  job->store = nullptr;
  const auto folder = next_folder(*job);
  if (!folder) {
    remove_quietly(job->temporary);
    std::string causes;
    for (const auto& failure : job->failures) causes += (causes.empty() ? "" : "; ") + failure;
    core::stop_program(
        "error while running HARVENTA DESKTOP: the network lock cannot be compiled: " + causes);
  }
  job->store = webkit_user_content_filter_store_new(folder->c_str());
  LockJob& running = *job;
  webkit_user_content_filter_store_load(running.store, running.identifier.c_str(), nullptr,
                                        on_loaded, job.release());
}

}  // namespace

void end_network_lock(Shell& shell) {
  if (shell.network_lock_pending) {
    // WebKit may still be writing into the folder, or into a file of its own
    // in the temporary folder, until the step answers.
    shell.network_lock_wait = g_main_loop_new(nullptr, FALSE);
    GSource* timeout = g_timeout_source_new(kStepEndWaitMs);
    g_source_set_callback(
        timeout,
        +[](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        shell.network_lock_wait, nullptr);
    g_source_attach(timeout, nullptr);
    g_main_loop_run(shell.network_lock_wait);
    g_source_destroy(timeout);
    g_source_unref(timeout);
    g_main_loop_unref(shell.network_lock_wait);
    shell.network_lock_wait = nullptr;
  }
  remove_quietly(shell.temporary_lock_folder);
  shell.temporary_lock_folder.clear();
}

void install_network_lock(Shell& shell, void (*ready)(Shell&)) {
  auto job = std::make_unique<LockJob>();
  job->shell = &shell;
  job->ready = ready;
  job->folders = lock_folders(shell);
  shell.network_lock_pending = true;
  try_next_folder(std::move(job));
}

}  // namespace harventa::app
