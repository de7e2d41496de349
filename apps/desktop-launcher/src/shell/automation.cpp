/*
 * Lets a WebKit automation session drive the window the launcher already shows: each session that
 * starts is told the package's name and version and is given the main view.
 */
#include "shell/shell_state.hpp"

namespace harventa::app {
namespace {

// The session asks for a new view but gets the existing one, so no second view is created.
WebKitWebView* hand_over_main_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<Shell*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  const Shell& shell = *static_cast<const Shell*>(data);
  const auto& version = shell.context.package_info.version;
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, shell.context.package_info.package_name.c_str());
  webkit_application_info_set_version(info, static_cast<guint64>(version.major),
                                      static_cast<guint64>(version.minor),
                                      static_cast<guint64>(version.patch));
  webkit_automation_session_set_application_info(session, info);
  // The session holds its own reference to the info.
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(hand_over_main_view), data);
}

}  // namespace

void allow_automation(Shell& shell) {
  // The signal handlers keep the Shell's plain address, so it must outlive them.
  webkit_web_context_set_automation_allowed(shell.web_context, TRUE);
  g_signal_connect(shell.web_context, "automation-started", G_CALLBACK(on_automation_started),
                   &shell);
}

}  // namespace harventa::app
