// The page bridge: scripts at document start that give the top frame its call
// function, and the handler that checks each call and routes it.
#include "platform/access_control.h"
#include "platform/gtk/gtk_app.h"

namespace penrill::shell {

namespace {

// The same name is spelled out in kKeeperScript as messageHandlers.penrill, so both must change
// together; the signal detail and the registration below use this constant.
constexpr const char* kHandlerName = "penrill";
// The bridge's own script world: page scripts share the DOM with it but
// never its objects, so the handler and the launch's invoke key stay out of
// their reach (prototype tricks included).
constexpr const char* kBridgeWorld = "penrill-bridge";

// Runs in the bridge world of the top frame only: takes the calls that the
// page side below sends as events on the document, adds the key, posts them.
constexpr const char* kKeeperScript = R"JS((function () {
  "use strict";
  if (location.protocol !== "penrill:") return;
  var handler = window.webkit.messageHandlers.penrill;
  var post = handler.postMessage.bind(handler);
  var stringify = JSON.stringify;
  var envelope = '{"key":' + stringify(@KEY@) + ",";
  var root = document;
  // A call is "<id>\n<JSON object>", an answer "<id>\n<reply JSON>": the
  // texts pass through unparsed, however large a file they carry.
  function answer(id, text) {
    root.dispatchEvent(new CustomEvent("penrill:reply", { detail: id + "\n" + text }));
  }
  root.addEventListener("penrill:call", function (event) {
    var detail = String(event.detail);
    var cut = detail.indexOf("\n");
    if (cut < 1 || detail.charAt(cut + 1) !== "{") return;
    var id = detail.slice(0, cut);
    post(envelope + detail.slice(cut + 2)).then(function (text) { answer(id, text); }, function (error) {
      answer(id, stringify({ ok: false, error: String((error && error.message) || error) }));
    });
  });
})();
)JS";

// Runs in the page's world of the top frame: the page's call function and the
// callbacks native code runs. It never sees the key.
constexpr const char* kBridgeScript = R"JS((function () {
  "use strict";
  if (location.protocol !== "penrill:" || window.__PENRILL_INTERNALS__) return;
  var stringify = JSON.stringify, parse = JSON.parse;
  var root = document;
  var dispatch = root.dispatchEvent.bind(root);
  var Call = CustomEvent;
  var pending = new Map();
  var nextCall = 1;
  root.addEventListener("penrill:reply", function (event) {
    var detail = String(event.detail);
    var cut = detail.indexOf("\n");
    var id = Number(detail.slice(0, cut));
    var settle = pending.get(id);
    if (!settle) return;
    pending.delete(id);
    settle(detail.slice(cut + 1));
  });
  function invoke(cmd, args) {
    var id = nextCall++;
    var message = { cmd: String(cmd) };
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
      var view = args instanceof ArrayBuffer ? new Uint8Array(args) : new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
      message.bytes = Array.prototype.slice.call(view);
    } else {
      message.args = args === undefined ? {} : args;
    }
    return new Promise(function (resolve) {
      pending.set(id, resolve);
      dispatch(new Call("penrill:call", { detail: id + "\n" + stringify(message) }));
    }).then(function (text) {
      var reply = parse(text);
      if (reply.ok) return reply.value;
      throw reply.error;
    });
  }
  // Callbacks the shell runs from native code, such as event handlers.
  var callbacks = new Map();
  var nextCallback = 1;
  function transformCallback(callback, once) {
    var id = nextCallback++;
    callbacks.set(id, { callback: callback, once: !!once });
    return id;
  }
  function unregisterCallback(id) { callbacks.delete(id); }
  function runCallback(id, data) {
    var entry = callbacks.get(id);
    if (!entry) return;
    if (entry.once) callbacks.delete(id);
    entry.callback(data);
  }
  Object.defineProperty(window, "__PENRILL_DESKTOP__", { value: true, writable: false, configurable: false });
  Object.defineProperty(window, "__PENRILL_INTERNALS__", {
    value: Object.freeze({
      invoke: invoke,
      transformCallback: transformCallback,
      unregisterCallback: unregisterCallback,
      runCallback: runCallback,
      metadata: Object.freeze({
        currentWindow: Object.freeze({ label: @WINDOW@ }),
        currentWebview: Object.freeze({ label: @WEBVIEW@ })
      })
    }),
    writable: false,
    configurable: false
  });
})();
)JS";

// The search resumes after the inserted value, so a value that contains the token is not expanded
// again. With "a@KEY@b" and a three-character value, the match is at 1 and the search goes on from
// 4. The token must not be empty, since it would match at every position and the loop would not
// end.
std::string replace_all(std::string text, std::string_view token, const std::string& value) {
    for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size())) {
        text.replace(at, token.size(), value);
    }
    return text;
}

// Ties a content manager to the labels it was set up with. The window is held by label, not by
// pointer, so each call looks it up afresh and notices when it is gone.
struct BridgeLink {
    App* app;
    std::string window_label;
    std::string webview_label;
};

// Wraps WebKit's reply so that a command can answer after the signal handler has returned, which
// is why both objects are referenced here. deliver must run exactly once: it drops both
// references, so a second run would use released objects, and no run would leave the page's
// promise pending. The text is spliced in as it stands and must be valid JSON: 42 becomes
// {"ok":true,"value":42}, which invoke in the page unwraps.
Reply make_reply(std::string command, WebKitScriptMessageReply* reply, JSCContext* js) {
    webkit_script_message_reply_ref(reply);
    g_object_ref(js);
    auto deliver = [reply, js](bool ok, std::string json_text) {
        std::string envelope = std::string(ok ? R"({"ok":true,"value":)" : R"({"ok":false,"error":)") + json_text + "}";
        JSCValue* value = jsc_value_new_string(js, envelope.c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
        webkit_script_message_reply_unref(reply);
        g_object_unref(js);
    };
    return Reply(std::move(command), std::move(deliver));
}

// Refusals use the same envelope as real answers, so the page's promise rejects with the text. The
// command name is empty because no command has started.
void reject_now(WebKitScriptMessageReply* reply, JSCContext* js, const std::string& text) {
    Reply answer = make_reply("", reply, js);
    resolve_invoke(answer, CommandError{text});
}

// Checks run from cheap to specific: readable shape, invoke key, access rules, then the arguments.
// Each refusal answers the page and stops, so a command starts only after all of them have passed.
gboolean on_page_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
    auto* link = static_cast<BridgeLink*>(data);
    App& app = *link->app;
    // The context is borrowed from the message; make_reply takes the reference that keeps it for a
    // late answer.
    JSCContext* js = jsc_value_get_context(message);

    Json parsed;
    if (jsc_value_is_string(message)) {
        gchar* text = jsc_value_to_string(message);
        // With exceptions off, bad JSON gives a discarded value. That is no object, and neither is
        // the null left by a message that is not a string, so both fail the next check.
        parsed = Json::parse(text, nullptr, false);
        g_free(text);
    }
    // contains comes before each lookup because operator[] on a missing key would insert a null
    // into the object.
    if (!parsed.is_object() || !parsed.contains("cmd") || !parsed["cmd"].is_string()) {
        reject_now(reply, js, "The page sent a call the shell cannot read.");
        return TRUE;
    }
    // Another launch's key, or none, is refused before anything else.
    if (!parsed.contains("key") || !parsed["key"].is_string() || parsed["key"] != app.builder.invoke_key) {
        reject_now(reply, js, "The call does not carry this launch's invoke key.");
        return TRUE;
    }

    // A window that has been removed leaves caller and uri null. The call then counts as not
    // local, and the access check still decides on it.
    auto found = app.windows.find(link->window_label);
    std::shared_ptr<WindowState> caller = found == app.windows.end() ? nullptr : found->second;
    const char* uri = caller && caller->view ? webkit_web_view_get_uri(caller->view) : nullptr;
    std::string page = uri ? uri : "";
    // The slash closes the origin: without it, an address whose origin merely begins with the same
    // characters would count as local too.
    bool local = page.starts_with(std::string(kAppOrigin) + "/");

    std::string command = parsed["cmd"].get<std::string>();
    // Without access rules every command is refused, not admitted.
    if (!app.context.access) {
        reject_now(reply, js, "Command " + command + " not allowed by ACL");
        return TRUE;
    }
    // Both labels come from the link set at installation, not from the message, so a page cannot
    // name another window as its origin. A returned text is the reason for refusal; an empty
    // result admits the call.
    if (auto refusal = app.context.access->check_call(command, CallOrigin{local, link->window_label, link->webview_label})) {
        reject_now(reply, js, *refusal);
        return TRUE;
    }

    CommandCall call;
    call.name = command;
    // invoke sends an ArrayBuffer or a view as an array of numbers. [0, 255] becomes a two-byte
    // body, while 256, -1 or 1.5 refuses the whole call. An empty array is a valid empty body, and
    // a "bytes" that is no array is ignored in favour of "args".
    if (parsed.contains("bytes") && parsed["bytes"].is_array()) {
        RawBody body;
        for (const auto& b : parsed["bytes"]) {
            // Page input: anything but a byte value makes the call unreadable, never a crash.
            if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255) {
                reject_now(reply, js, "The page sent a call the shell cannot read.");
                return TRUE;
            }
            body.push_back(static_cast<std::uint8_t>(b.get<std::uint64_t>()));
        }
        call.args = std::move(body);
    } else {
        call.args = parsed.contains("args") ? parsed["args"] : Json::object();
    }
    call.webview = WindowHandle(caller);
    // Made only after the last possible refusal, because reject_now builds a reply of its own and
    // one message must not be answered twice.
    call.reply = make_reply(command, reply, js);

    // A name such as "plugin:dialog|message" goes to the shell's own commands; other names go to
    // the program's handler, which takes over the call and its reply.
    if (command.starts_with("plugin:")) {
        run_shell_command(app, caller, call);
    } else {
        // An unhandled call's reply rejects it as unknown when the handler drops it.
        app.builder.command_handler(std::move(call));
    }
    // TRUE tells WebKit that the reply is taken care of, even when the answer comes later.
    return TRUE;
}

}  // namespace

// Call this before the manager's page loads, since the scripts take effect at document start. The
// keeper script gets the key and the page script only the labels, which keeps the key out of the
// page's world.
void install_page_bridge(App& app, WebKitUserContentManager* manager, const std::string& window_label,
                         const std::string& webview_label) {
    // The token stands bare in the script, so its replacement has to be a complete JavaScript
    // string literal, quotes and escapes included.
    std::string keeper = replace_all(kKeeperScript, "@KEY@", json_escape_string(app.builder.invoke_key));
    WebKitUserScript* keeper_script =
        webkit_user_script_new_for_world(keeper.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, keeper_script);
    // The manager holds its own reference to the script, so the local one is dropped.
    webkit_user_script_unref(keeper_script);

    std::string source = replace_all(kBridgeScript, "@WINDOW@", json_escape_string(window_label));
    source = replace_all(source, "@WEBVIEW@", json_escape_string(webview_label));
    // Facility scripts follow the bridge in the same source because they look for
    // __PENRILL_INTERNALS__ first and return at once without it. As all of it is one script, a
    // syntax error in any facility would stop the bridge as well, and an uncaught exception would
    // skip the facilities after it.
    for (const Facility& facility : app.builder.facilities) {
        if (!facility.page_script.empty()) source += "\n" + facility.page_script;
    }
    // No world is named here, so the script runs in the page's own world, where page code can
    // reach the objects it defines.
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);

    auto* link = new BridgeLink{&app, window_label, webview_label};
    std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
    // Connected before the handler is registered, so no message can arrive without a receiver. The
    // closure owns the link and deletes it when the signal goes away.
    g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(on_page_call), link,
                          [](gpointer data, GClosure*) { delete static_cast<BridgeLink*>(data); }, GConnectFlags(0));
    // The world must be the one the keeper script runs in; elsewhere messageHandlers.penrill does
    // not exist, and the keeper would fail on its first use of it.
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName, kBridgeWorld);
}

}  // namespace penrill::shell
