/*
 * Takes the launcher from its arguments to the end of the process. launcher_main reads the
 * switches, run picks the set-up hook and context builder for the configuration, and run_with
 * builds the context on a separate thread and passes it with the hooks to the shell. Stop signals
 * are caught before any of this, so a stop during the context build is noticed before a window
 * opens. A failed context build or shell run ends in core::stop_program instead of returning to
 * the caller.
 */
#include "run.hpp"

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <span>

#include "dispatch/dispatcher.hpp"
#include "harventa/core/platform/stop_signals.hpp"
#include "harventa/core/stop_program.hpp"
#include "launch_options.hpp"
#include "media/media_handler.hpp"
#include "setup/setup.hpp"

namespace harventa::app {
namespace {

constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;
// Linux takes thread names of at most 15 characters and refuses longer ones; this one has 11.
constexpr const char* kContextThreadName = "app-context";

// Carries the builder to the thread and the result back. It lives on the creator's stack and needs
// no lock, because the creator touches it again only after the join.
struct ContextJob {
  std::function<AppContext()> build;
  std::optional<AppContext> context;
  std::string failure;
};

void* context_thread_main(void* argument) {
  pthread_setname_np(pthread_self(), kContextThreadName);
  auto& job = *static_cast<ContextJob*>(argument);
  // An exception that left a thread's start routine would terminate the process, so each one
  // becomes a text for the creator to report.
  try {
    job.context.emplace(job.build());
  } catch (const std::exception& error) {
    job.failure = error.what();
  } catch (...) {
    job.failure = "unknown failure";
  }
  return nullptr;
}

AppContext build_context_on_thread(std::function<AppContext()> build) {
  ContextJob job{std::move(build), std::nullopt, {}};
  // std::thread has no setting for the stack size, hence the pthread calls.
  pthread_attr_t attributes;
  pthread_t thread;
  if (pthread_attr_init(&attributes) != 0 ||
      pthread_attr_setstacksize(&attributes, kContextStackSize) != 0 ||
      pthread_create(&thread, &attributes, context_thread_main, &job) != 0) {
    // Relies on stop_program not returning: thread holds a valid handle only after a successful
    // create.
    core::stop_program("unable to create thread with 8MiB stack");
  }
  pthread_attr_destroy(&attributes);
  pthread_join(thread, nullptr);
  // The missing context marks the failure, not the text, since an exception's message may be
  // empty.
  if (!job.context) {
    core::stop_program("[harventa] building the application context failed: " + job.failure);
  }
  return std::move(*job.context);
}

// The demo configuration is a development build: the page offers its demo tools.
AppContext build_demo_app_context() {
  AppContext context = build_app_context();
  context.build_channel = core::BuildChannel::dev;
  return context;
}

}  // namespace

void run_with(RunHooks hooks, LaunchOptions options) {
  // launcher_main has done this already, but run_with can also be entered directly, as the tests
  // do.
  core::catch_stop_signals();
  // A diagnostic written to a closed pipe must not end the program.
  std::signal(SIGPIPE, SIG_IGN);
  ShellBuilder builder;
  builder.invoke_handler = std::move(hooks.invoke_handler);
  builder.uri_schemes.emplace_back("hvtmedia", std::move(hooks.media_handler));
  builder.setup = std::move(hooks.setup);
  AppContext context = build_context_on_thread(std::move(hooks.build_context));
  if (core::stop_requested()) return;  // nothing to close yet
  if (auto ran = run_shell(std::move(builder), std::move(context), options); !ran) {
    core::stop_program("error while running HARVENTA DESKTOP: " +
                       describe_shell_error(ran.error()));
  }
}

void run(LaunchOptions options, Configuration configuration) {
  SetupHook setup = setup_demo_app;
  std::function<AppContext()> build_context = build_demo_app_context;
  if (configuration == Configuration::web_account) {
    // The addresses are worked out now and kept in the closure, because the hook runs later and
    // receives only the app handle.
    setup = [addresses = service_addresses(options.service_port)](AppHandle& app) {
      return setup_app(app, addresses);
    };
    build_context = build_app_context;
  }
  run_with({dispatch_command, handle_media_request, std::move(setup), std::move(build_context)},
           options);
}

int launcher_main(int argc, char** argv, Configuration configuration) {
  // Before anything else: a stop in the first moments ends the program in order too.
  core::catch_stop_signals();
  // Skips the program's own name; the range needs argc to be at least 1.
  auto options = read_launch_options(std::span<char* const>(argv + 1, argv + argc));
  if (!options) {
    std::cerr << "harventa-desktop: " << describe_launch_options_error(options.error()) << '\n';
    return 2;
  }
  run(*options, configuration);
  // No shut-down step: the other threads end with the process.
  std::fflush(nullptr);
  // _Exit runs no destructors or exit handlers and need not flush C streams, which is why
  // fflush(nullptr) comes first.
  std::_Exit(0);
}

}  // namespace harventa::app
