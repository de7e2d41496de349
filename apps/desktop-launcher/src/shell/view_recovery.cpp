/*
 * Reacts when the view's web process ends: it loads the entry page again, or puts a message in the
 * view's place once the restart guard refuses. Calls made by the ended page are invalidated in
 * both cases, and the program itself keeps running.
 */
#include <iostream>
#include <string>

#include "shell/shell_state.hpp"
#include "shell/startup_trace.hpp"

namespace harventa::app {
namespace {

const char* describe_end(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "exceeded its memory limit";
    // Shares the general wording below with reasons this switch does not name.
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      break;
  }
  return "was ended";
}

// Takes the place of the view in the window; the native work goes on.
void show_stopped_message(Shell& shell) {
  const std::string text =
      "La vista si è interrotta. Chiudi e riapri " + shell.context.package_info.name + ".";
  GtkWidget* message = gtk_label_new(text.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(message), TRUE);
  gtk_label_set_justify(GTK_LABEL(message), GTK_JUSTIFY_CENTER);
  gtk_widget_set_margin_start(message, 24);
  gtk_widget_set_margin_end(message, 24);
  gtk_stack_add_named(GTK_STACK(shell.stack), message, "stopped");
  // Must come before the switch, since GtkStack does not change to a hidden child.
  gtk_widget_show(message);
  gtk_stack_set_visible_child(GTK_STACK(shell.stack), message);
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
  Shell& shell = *static_cast<Shell*>(data);
  // Taken first, so the guard and the trace count from the same moment and the trace includes the
  // reload.
  const auto ended = RestartGuard::Clock::now();
  // Raised before either outcome, so late answers to the ended page are dropped even when no new
  // page follows.
  ++shell.page_generation;
  if (!shell.restarts.note_end(ended)) {
    std::cerr << "[harventa] the web view's process " << describe_end(reason) << ", "
              << RestartGuard::kMaxEnds << " times within " << RestartGuard::kWindow.count()
              << " s: the view stays stopped\n";
    show_stopped_message(shell);
    return;
  }
  std::cerr << "[harventa] the web view's process " << describe_end(reason)
            << ": loading the page again\n";
  // The content manager keeps the network lock, the bridge and its channel for the new process.
  webkit_web_view_load_uri(view, shell.entry_url.c_str());
  if (shell.options.trace_startup) trace_render_again(view, ended);
}

}  // namespace

// Needs shell.view to be set, so create_view calls it last.
void watch_web_process(Shell& shell) {
  g_signal_connect(shell.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   &shell);
}

}  // namespace harventa::app
