/*
 * Keeps the web view on addresses that call_context counts as local to the shell's page origin,
 * and turns off the WebKit features that would connect ahead of a load. The decide-policy handler
 * settles navigations and new-window requests itself, while the create handler answers a request
 * for another view with none. Both are connected with the Shell's address, so the Shell must stay
 * in place for as long as the view can emit signals.
 */
#include <algorithm>
#include <array>
#include <iostream>
#include <string_view>

#include "context/capability_check.hpp"
#include "shell/shell_state.hpp"

namespace harventa::app {
namespace {

// Features that open a connection or look up a name before the view asks for a load.
constexpr std::array<std::string_view, 4> kSpeculativeFeatures = {
    "LinkPreconnect", "LinkPreconnectEarlyHints", "LinkDNSPrefetch", "LinkPrefetch"};

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  const Shell& shell = *static_cast<const Shell*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // FALSE leaves the other kinds, such as response decisions, to WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A request without a URI is refused like a foreign one.
  if (uri != nullptr && call_context(uri, shell.page_origin) == CallContext::local) {
    webkit_policy_decision_use(decision);
  } else {
    std::cerr << "[harventa] navigation refused: " << (uri ? uri : "") << '\n';
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

GtkWidget* refuse_new_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

}  // namespace

void install_navigation_lock(Shell& shell) {
  g_signal_connect(shell.view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
  g_signal_connect(shell.view, "create", G_CALLBACK(refuse_new_view), &shell);
}

void forbid_speculative_connections(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  // The loop runs over what this WebKit offers, so a name in kSpeculativeFeatures that it does not
  // know is passed over silently.
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (std::ranges::find(kSpeculativeFeatures, webkit_feature_get_identifier(feature)) !=
        kSpeculativeFeatures.end()) {
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
  }
  webkit_feature_list_unref(features);
}

}  // namespace harventa::app
