// The two shell facilities the program registers, with their page scripts.
#include "platform/gtk/gtk_app.h"

namespace penrill::shell {

namespace {

// alert and confirm become native message boxes; both answer with a promise.
constexpr const char* kDialogScript = R"JS((function () {
  if (location.protocol !== "penrill:" || !window.__PENRILL_INTERNALS__) return;
  var api = window.__PENRILL_INTERNALS__;
  window.alert = function (message) {
    return api.invoke("plugin:dialog|message", { message: String(message) });
  };
  window.confirm = function (message) {
    return api.invoke("plugin:dialog|message", { message: String(message), buttons: "OkCancel" });
  };
})();
)JS";

// Links meant for a new window, or clicked with Ctrl or Shift, open in the
// system browser; everything else is left to the page.
constexpr const char* kOpenerScript = R"JS((function () {
  if (location.protocol !== "penrill:" || !window.__PENRILL_INTERNALS__) return;
  var api = window.__PENRILL_INTERNALS__;
  var schemes = ["http:", "https:", "mailto:", "tel:"];
  window.addEventListener("click", function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var path = event.composedPath ? event.composedPath() : [];
    var link = null;
    for (var i = 0; i < path.length; i++) {
      var node = path[i];
      if (node && node.tagName && node.tagName.toUpperCase() === "A" && node.href) { link = node; break; }
    }
    if (!link) return;
    var base = document.querySelector("base[target]");
    var target = link.target || (base ? base.target : "");
    if (!(target === "_blank" || event.ctrlKey || event.shiftKey)) return;
    var url;
    try { url = new URL(link.href, location.href); } catch (e) { return; }
    if (schemes.indexOf(url.protocol) < 0) return;
    event.preventDefault();
    api.invoke("plugin:opener|open_url", { url: url.href }).catch(function () {});
  });
})();
)JS";

}  // namespace

Facility dialog_facility() { return Facility{"dialog", kDialogScript}; }

Facility opener_facility() { return Facility{"opener", kOpenerScript}; }

}  // namespace penrill::shell
