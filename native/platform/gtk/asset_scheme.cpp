// Serves the embedded front end on the app's own address scheme.
#include <libsoup/soup.h>

#include "platform/content_policy.h"
#include "platform/gtk/gtk_app.h"

namespace penrill::shell {

namespace {

// Runs for each request on the app's scheme; data is the App that register_asset_scheme passed in.
// An asset that cannot be served ends the request with a "not found" error, so the page sees a
// failed load and not a status code. Otherwise the status and content type come from the answer.
void answer_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* app = static_cast<App*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    auto answer = serve_asset_request(*app->context.assets, uri ? uri : "");
    if (!answer) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found: %s", uri ? uri : "");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // The bytes are not copied. The vector moves to the heap because WebKit may still read the
    // stream after this function returns, and the free function deletes it with the last GBytes
    // reference.
    auto* body = new std::vector<std::uint8_t>(std::move(answer->body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer->status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, answer->content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(kAppOrigin).c_str());
    // Every answer, not just the page: workers take their policy from their own script's answer.
    const std::string policy = content_policy(app->context.assets->inline_script_hashes("/index.html"));
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response);
    // These drop only the local references; the request, response and stream hold their own for as
    // long as they need them.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

// Needs app.web_context to exist already. The App is passed as a bare pointer with no destroy
// function, so it must outlive the context.
void register_asset_scheme(App& app) {
    std::string scheme(kAppScheme);
    webkit_web_context_register_uri_scheme(app.web_context, scheme.c_str(), answer_request, &app, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(app.web_context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace penrill::shell
