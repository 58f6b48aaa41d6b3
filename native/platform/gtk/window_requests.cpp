// Window and web-view requests. Each runs on the main loop; callers on other
// threads wait for the outcome.
#include <future>

#include "platform/gtk/gtk_app.h"

namespace penrill::shell {

namespace {

// Runs work against the window's state on the main thread and brings its result back. A caller
// already on that thread runs it inline, since posting and then waiting there would block the very
// loop that has to run the task. None can mean an empty handle, a destroyed window or a work
// function that returned none. Other threads block here, so they must not hold a lock the main
// loop needs.
template <class T>
std::optional<T> send_window_request(const WindowHandle& handle, std::function<std::optional<T>(WindowState&)> work) {
    auto state = handle.shared();
    if (!state) return std::nullopt;
    // The window is tested when the task runs, not when it is queued, because on_destroy may clear
    // the pointer in between.
    auto run = [state, work]() -> std::optional<T> {
        if (!state->window) return std::nullopt;  // the window is gone
        return work(*state);
    };
    if (on_main_thread()) return run();
    // A std::promise cannot be copied, so it is shared to keep the posted closure copyable.
    auto promise = std::make_shared<std::promise<std::optional<T>>>();
    auto answer = promise->get_future();
    post_to_main([promise, run] { promise->set_value(run()); });
    return answer.get();
}

// Folds the outcomes into one bool: a false from work, an empty handle and a destroyed window each
// give the caller false.
bool send_action(const WindowHandle& handle, std::function<bool(WindowState&)> work) {
    auto done = send_window_request<bool>(handle, [work](WindowState& s) -> std::optional<bool> {
        if (!work(s)) return std::nullopt;
        return true;
    });
    return done.value_or(false);
}

// Writes a CSS rgba() value, not hex digits: 255, 128, 0 with alpha 128 gives
// "rgba(255,128,0,0.5020)".
std::string css_hex(Rgba c) {
    char text[32];
    std::snprintf(text, sizeof text, "rgba(%u,%u,%u,%.4f)", c.r, c.g, c.b, c.a / 255.0);
    return text;
}

}  // namespace

// GDK wants channels from 0 to 1, so 51 becomes 0.2 and 255 becomes 1.
GdkRGBA to_gdk(Rgba c) { return GdkRGBA{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0}; }

// Gives none for an unknown label and also for an entry whose window or view pointer has been
// cleared.
std::optional<WindowHandle> find_webview_window(App& app, std::string_view label) {
    auto found = app.windows.find(label);
    if (found == app.windows.end() || !found->second->window || !found->second->view) return std::nullopt;
    // One web view per window here, and it carries the window's label.
    return WindowHandle(found->second);
}

WindowHandle clone_window_handle(const WindowHandle& handle) { return WindowHandle(handle.shared()); }

// Either sign of a dark theme is enough: "Adwaita-dark" is dark with the preference off, and
// "Adwaita" is dark only with it on.
std::optional<Theme> query_window_theme(const WindowHandle& window) {
    return send_window_request<Theme>(window, [](WindowState& s) -> std::optional<Theme> {
        GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(s.window));
        if (!settings) return std::nullopt;
        gboolean prefer_dark = FALSE;
        gchar* theme_name = nullptr;
        g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme_name,
                     nullptr);
        // g_object_get hands over an allocated string, so it is copied and then freed here.
        std::string name = theme_name ? theme_name : "";
        g_free(theme_name);
        bool dark = prefer_dark || name.ends_with("-dark") || name.ends_with(":dark") || name.ends_with("-Dark");
        return dark ? Theme::Dark : Theme::Light;
    });
}

// Bypasses send_action so that a hidden window (false) stays distinct from one that is gone
// (none).
std::optional<bool> query_window_visible(const WindowHandle& window) {
    return send_window_request<bool>(
        window, [](WindowState& s) -> std::optional<bool> { return gtk_widget_get_visible(GTK_WIDGET(s.window)); });
}

std::optional<std::string> query_window_title(const WindowHandle& window) {
    return send_window_request<std::string>(window, [](WindowState& s) -> std::optional<std::string> {
        // GTK owns this text, so it is copied before it leaves the main thread. An unset title
        // becomes an empty string, not none.
        const char* title = gtk_window_get_title(s.window);
        return std::string(title ? title : "");
    });
}

bool set_window_background(const WindowHandle& window, Rgba colour) {
    return send_action(window, [colour](WindowState& s) {
        // The provider is attached once per window and reloaded on later calls, so a new colour
        // replaces the old rule instead of stacking another provider.
        if (!s.background_css) {
            s.background_css = gtk_css_provider_new();
            gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(s.window)),
                                           GTK_STYLE_PROVIDER(s.background_css),
                                           GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        }
        std::string css = "window { background-color: " + css_hex(colour) + "; }";
        return gtk_css_provider_load_from_data(s.background_css, css.c_str(), -1, nullptr) != FALSE;
    });
}

// The web view paints its own background over the window's, so it needs this separate call.
bool set_webview_background(const WindowHandle& window, Rgba colour) {
    return send_action(window, [colour](WindowState& s) {
        if (!s.view) return false;
        GdkRGBA rgba = to_gdk(colour);
        webkit_web_view_set_background_color(s.view, &rgba);
        return true;
    });
}

bool set_window_icon(const WindowHandle& window, const RawIcon& icon) {
    // Requires tightly packed RGBA: a 32 by 32 icon must bring exactly 4096 bytes. Widening the
    // width first keeps the product out of 32-bit arithmetic.
    if (icon.rgba.size() != std::size_t{icon.width} * icon.height * 4 || icon.width == 0) return false;
    return send_action(window, [icon](WindowState& s) {
        // g_bytes_new copies the pixels, and the pixbuf takes its own reference to that copy, so
        // ours can be dropped right after.
        GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                                      static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
        g_bytes_unref(bytes);
        if (!pixbuf) return false;
        gtk_window_set_icon(s.window, pixbuf);
        g_object_unref(pixbuf);
        return true;
    });
}

bool show_window(const WindowHandle& window) {
    return send_action(window, [](WindowState& s) {
        gtk_widget_show(GTK_WIDGET(s.window));
        return true;
    });
}

bool focus_window(const WindowHandle& window) {
    return send_action(window, [](WindowState& s) {
        gtk_window_present(s.window);
        // Presenting the window alone may leave focus on another widget. This sends typing to the
        // page, and a window without a view still counts as focused.
        if (s.view) gtk_widget_grab_focus(GTK_WIDGET(s.view));
        return true;
    });
}

// True means the script was handed to the view, not that it finished. With no callback, its result
// and its errors are dropped. The explicit length keeps an embedded NUL from cutting the text
// short.
bool eval_script(const WindowHandle& window, std::string script) {
    return send_action(window, [script = std::move(script)](WindowState& s) {
        if (!s.view) return false;
        webkit_web_view_evaluate_javascript(s.view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
        return true;
    });
}

bool set_menu_item_busy(const WindowHandle& window, std::string id, std::optional<std::string> busy_title) {
    return send_action(window, [id = std::move(id), busy_title = std::move(busy_title)](WindowState& s) {
        return show_menu_item_busy(s, id, busy_title);
    });
}

// Acts like the title bar's close button: it raises delete-event, where on_delete lets a listening
// page keep the window open. True therefore means asked, not closed.
bool request_window_close(const WindowHandle& window) {
    return send_action(window, [](WindowState& s) {
        gtk_window_close(s.window);
        return true;
    });
}

std::optional<DecodedImage> decode_image_rgba8(std::span<const std::uint8_t> bytes) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    // Closing makes the loader finish the image and report truncated data. After a failed write
    // the loader is already closed, so the close is skipped.
    bool ok = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr) &&
              gdk_pixbuf_loader_close(loader, nullptr);
    // This pixbuf is borrowed from the loader, which must outlive the copying below.
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    std::optional<DecodedImage> out;
    if (pixbuf && gdk_pixbuf_get_bits_per_sample(pixbuf) == 8) {
        // Returns a new pixbuf even if the source already had alpha, hence the unref below. FALSE
        // means no colour is turned transparent.
        GdkPixbuf* with_alpha = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
        DecodedImage image;
        image.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(with_alpha));
        image.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(with_alpha));
        const int stride = gdk_pixbuf_get_rowstride(with_alpha);
        const guchar* pixels = gdk_pixbuf_read_pixels(with_alpha);
        image.rgba.reserve(std::size_t{image.width} * image.height * 4);
        for (std::uint32_t y = 0; y < image.height; ++y) {
            const guchar* row = pixels + std::size_t(y) * stride;
            // Rows may be padded up to the stride, so only the pixels are copied: 12 bytes for a
            // row 3 pixels wide.
            image.rgba.insert(image.rgba.end(), row, row + image.width * 4);
        }
        g_object_unref(with_alpha);
        out = std::move(image);
    }
    g_object_unref(loader);
    return out;
}

std::optional<RawIcon> make_window_icon(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                        std::uint32_t height) {
    if (width == 0 || height == 0 || rgba.size() != std::size_t{width} * height * 4) return std::nullopt;
    return RawIcon{rgba, width, height};
}

}  // namespace penrill::shell
