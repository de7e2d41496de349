/*
 * Implements the scripted catalog, account and download engine used by the backend tests. Each
 * answers from public fields that a test sets and notes calls in counters or lists that it reads
 * back. Nothing advances by itself: a task keeps its state until the test edits it or a call
 * removes it. The catalog alone guards its fields with a mutex, which a test touching them from
 * several threads must lock too.
 */
#include "testing/backend_doubles.hpp"

#include <algorithm>

namespace harventa::backend::test_support {

ScriptedCatalog::ScriptedCatalog(cloud::CatalogContents contents,
                                 std::optional<core::CatalogOrigin> origin) {
  state.origin = origin;
  state.connection = core::CatalogConnection::online;
  // Contents are swapped as a whole and never edited in place, so a reader holding the earlier
  // snapshot is not disturbed.
  state.contents = std::make_shared<const cloud::CatalogContents>(std::move(contents));
}

cloud::CatalogState ScriptedCatalog::catalog_state() const {
  std::lock_guard lock(mutex);
  return state;
}

void ScriptedCatalog::request_refresh() {
  std::lock_guard lock(mutex);
  ++refresh_requests;
}

void ScriptedCatalog::simulate_connection(bool offline, bool server_error) {
  std::lock_guard lock(mutex);
  // Only noted: the reported connection stays as it was unless the test changes state itself.
  simulated.emplace_back(offline, server_error);
}

void ScriptedCatalog::replace_contents(cloud::CatalogContents contents) {
  std::lock_guard lock(mutex);
  state.contents = std::make_shared<const cloud::CatalogContents>(std::move(contents));
}

std::expected<cloud::MeLibrary, cloud::SessionError> ScriptedAccount::fetch_library() {
  // Counted before the answer, so failed fetches count as well.
  ++library_fetches;
  return library;
}

std::expected<cloud::AccountStatus, cloud::SessionError> ScriptedAccount::sign_out_account() {
  // A scripted failure leaves status as it was, so the account stays signed in.
  if (sign_out_failure) return std::unexpected(*sign_out_failure);
  status = {};
  return status;
}

void ScriptedAccount::sign_in_as(std::string email) {
  status = {.kind = cloud::AccountStatus::Kind::SignedIn,
            .account_id = "6f1c2b9e-3a8d-4c1e-9a57-0d2f4b8e6c11",
            .email = std::move(email)};
}

core::DownloadTask ScriptedEngine::start(const core::DownloadRequest& request) {
  requests.push_back(request);
  // Numbered by requests, not by tasks, so the first is pkg-1 and a cancelled task's number is not
  // used again.
  tasks.push_back({.task_id = "pkg-" + std::to_string(requests.size()),
                   .product_id = request.product_id,
                   .title = request.title,
                   .version = core::format_semver(request.version),
                   .kind = request.kind,
                   .state = core::DownloadState::queued,
                   .bytes_total = request.size});
  return tasks.back();
}

std::vector<core::CompletedDownload> ScriptedEngine::bring_up_to_date(std::uint64_t, bool) {
  // Each completion is handed over once. The matching entry in tasks is not changed, and the time
  // and connection passed in are ignored.
  std::vector<core::CompletedDownload> done(completions.begin(), completions.end());
  completions.clear();
  return done;
}

std::optional<core::DownloadTask> ScriptedEngine::view(std::string_view task_id) const {
  auto found = std::ranges::find(tasks, task_id, &core::DownloadTask::task_id);
  if (found == tasks.end()) return std::nullopt;
  return *found;
}

std::optional<core::DownloadTask> ScriptedEngine::pause(std::string_view task_id) {
  // The state does not change; an unknown id gives nullopt.
  return view(task_id);
}

std::optional<core::DownloadTask> ScriptedEngine::resume(std::string_view task_id) {
  return view(task_id);
}

bool ScriptedEngine::cancel(std::string_view task_id) {
  return std::erase_if(tasks, [&](const auto& task) { return task.task_id == task_id; }) > 0;
}

std::optional<std::string> ScriptedEngine::take_failed_for_retry(std::string_view) {
  // No task can be retried through this double, whatever its state.
  return std::nullopt;
}

core::DownloadPhase ScriptedEngine::phase_of(std::string_view product_id) const {
  for (auto task = tasks.rbegin(); task != tasks.rend(); ++task) {
    if (task->product_id != product_id) continue;
    // A newest task without a phase does not end the search; an older task of the same product may
    // still have one.
    if (auto phase = core::download_phase_of_state(task->state);
        phase != core::DownloadPhase::none) {
      return phase;
    }
  }
  return core::DownloadPhase::none;
}

}  // namespace harventa::backend::test_support
