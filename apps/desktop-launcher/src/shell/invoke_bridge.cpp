/*
 * Carries command calls from the page to the launcher's handler and the answers back. The injected
 * script posts each call as JSON text; on_invoke parses it, checks that this page may call the
 * command, and passes it on with an InvokeResolver. The resolver may be answered later and from
 * another thread, so the WebKit reply is kept in a shared PendingReply and touched again only on
 * the main loop. An answer travels as a two-element array, whose first element tells the script
 * whether to return or throw the second.
 */
#include <cstdint>
#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "context/capability_check.hpp"
#include "shell/main_loop.hpp"
#include "shell/shell_state.hpp"

namespace harventa::app {
namespace {

// The bridge script spells this name out as well, under messageHandlers; the two must change
// together.
constexpr const char* kChannel = "harventaInvoke";

// Defines window.__HARVENTA__.invoke(cmd, args = {}) before any page script
// runs; it resolves with the command's record or rejects with the error
// payload or the shell's own text.
constexpr const char* kBridgeScript = R"js((() => {
  'use strict';
  const channel = window.webkit.messageHandlers.harventaInvoke;
  const post = channel.postMessage.bind(channel);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const freeze = Object.freeze;
  async function invoke(cmd, args = {}) {
    const envelope = parse(await post(stringify({ cmd: String(cmd), payload: args })));
    if (envelope[0] === true) return envelope[1];
    throw envelope[1];
  }
  Object.defineProperty(window, '__HARVENTA__', {
    value: freeze({ invoke: freeze(invoke) }),
    enumerable: false,
    writable: false,
    configurable: false,
  });
})();)js";

// No command takes an argument anywhere near this size; a larger call is refused unread.
constexpr std::size_t kMaxCallBytes = 1024 * 1024;

// One pending reply: answered on the main loop, whatever thread answers the call.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* js;
  // Not owned: the shell must outlive the pending replies.
  const Shell* shell;
  std::uint64_t page_generation;  // of the page that called
};

// The last owner may be a worker thread; WebKit's objects are released on the main loop.
std::shared_ptr<PendingReply> hold_reply(const Shell& shell, WebKitScriptMessageReply* reply,
                                         JSCValue* message) {
  // Takes a reference to the reply and to the script context, which the deleter gives back. The
  // page generation is copied at the time of the call, so that send_envelope can later tell
  // whether the page is still the same.
  return std::shared_ptr<PendingReply>(
      new PendingReply{webkit_script_message_reply_ref(reply),
                       JSC_CONTEXT(g_object_ref(jsc_value_get_context(message))), &shell,
                       shell.page_generation},
      [](PendingReply* released) {
        run_on_main_loop([released] {
          webkit_script_message_reply_unref(released->reply);
          g_object_unref(released->js);
          delete released;
        });
      });
}

void send_envelope(std::shared_ptr<PendingReply> pending, std::string envelope) {
  run_on_main_loop([pending = std::move(pending), envelope = std::move(envelope)] {
    // The page that called has gone with its process; the answer is dropped.
    if (pending->page_generation != pending->shell->page_generation) return;
    // The envelope is handed over as a string, not as an object; the bridge script parses it.
    JSCValue* value = jsc_value_new_string(pending->js, envelope.c_str());
    webkit_script_message_reply_return_value(pending->reply, value);
    g_object_unref(value);
  });
}

InvokeResolver resolver_for(std::shared_ptr<PendingReply> pending) {
  return InvokeResolver([pending](InvokeAnswer answer) {
    if (const auto* resolved = std::get_if<InvokeResolved>(&answer)) {
      // The record is put in unescaped, so it must be valid JSON already: {"a":1} becomes
      // [true,{"a":1}], and the page gets {"a":1}.
      send_envelope(pending, "[true," + resolved->json + "]");
    } else {
      send_envelope(pending, "[false," + std::get<InvokeRejected>(answer).json + "]");
    }
  });
}

// The call object {"cmd": "<name>", "payload": ...} as the bridge script posts it, or the
// shell's refusal.
std::expected<core::Json, std::string> read_call(JSCValue* message) {
  constexpr const char* kMalformed = "malformed command call";
  // The bridge script posts only strings, but the page can reach the channel without it, so the
  // shape of the message is checked step by step.
  if (!jsc_value_is_string(message)) return std::unexpected(kMalformed);
  gsize size = 0;
  // Owns the bytes that the view given to the parser points into, so it must live until parsing is
  // done.
  std::unique_ptr<GBytes, decltype(&g_bytes_unref)> text(jsc_value_to_string_as_bytes(message),
                                                         g_bytes_unref);
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(text.get(), &size));
  // The limit itself is still accepted: 1048576 bytes are read, 1048577 are refused.
  if (size > kMaxCallBytes) {
    return std::unexpected("command call larger than " + std::to_string(kMaxCallBytes) + " bytes");
  }
  auto parsed = core::read_json_message(std::string_view(bytes, size));
  if (!parsed) {
    return std::unexpected(std::string(kMalformed) + ": " +
                           core::describe_json_error(parsed.error()));
  }
  // Only `cmd` is required; on_invoke puts an empty object in place of a missing payload.
  if (!parsed->is_object() || !parsed->contains("cmd") || !(*parsed)["cmd"].is_string()) {
    return std::unexpected(kMalformed);
  }
  return std::move(*parsed);
}

gboolean on_invoke(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                   gpointer data) {
  Shell& shell = *static_cast<Shell*>(data);
  // Made before the call is read, so that each refusal below can reject the page's promise. TRUE
  // is returned in every case, because the reply is answered through the resolver, now or later.
  InvokeResolver resolver = resolver_for(hold_reply(shell, reply, message));
  std::expected<core::Json, std::string> call = read_call(message);
  if (!call) {
    resolver.reject_text(call.error());
    return TRUE;
  }
  const std::string command = (*call)["cmd"].get<std::string>();
  // A missing view or address is passed on as an empty text, so the check still runs. It comes
  // before the handler sees anything of the call.
  const char* page_uri = shell.view != nullptr ? webkit_web_view_get_uri(shell.view) : nullptr;
  if (auto refusal = refuse_call(shell.context.authority, command, shell.window_label,
                                 page_uri ? page_uri : "", shell.page_origin)) {
    resolver.reject_text(*refusal);
    return TRUE;
  }
  // The payload is moved out of the call, which is why the command was copied first. Being shared,
  // it can outlive this function if the handler keeps it.
  auto payload = std::make_shared<const core::Json>(
      call->contains("payload") ? std::move((*call)["payload"]) : core::Json::object());
  InvokeCall invoke{command, std::move(payload), shell.window_label, resolver};
  // False means that no handler took the command, so it is rejected here; otherwise the answer is
  // left to the handler.
  if (!shell.builder.invoke_handler(shell.app, invoke)) {
    resolver.reject_text("command " + command + " not found");
  }
  return TRUE;
}

}  // namespace

void install_invoke_bridge(Shell& shell) {
  // Only the top frame gets the bridge; frames inside the page do not have window.__HARVENTA__.
  WebKitUserScript* script =
      webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(shell.content, script);
  webkit_user_script_unref(script);
  // The signal's detail is the channel name, so messages of other channels do not reach on_invoke.
  // It is connected before the channel is registered, so that no message can arrive unheard.
  const std::string signal = std::string("script-message-with-reply-received::") + kChannel;
  g_signal_connect(shell.content, signal.c_str(), G_CALLBACK(on_invoke), &shell);
  webkit_user_content_manager_register_script_message_handler_with_reply(shell.content, kChannel,
                                                                         nullptr);
}

}  // namespace harventa::app
