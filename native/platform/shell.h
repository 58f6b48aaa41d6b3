#pragma once
// The desktop shell: builder, window and web-view requests, threads and the
// main loop. Program code talks to the platform only through this header; the
// GTK/WebKitGTK backend lives in platform/gtk.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app_context.h"
#include "platform/command_call.h"
#include "platform/menu.h"
#include "platform/window_handle.h"

namespace penrill::shell {

class App;  // the running application, owned by the backend

/// A shell facility the page may use; it brings a page script of its own.
struct Facility {
    std::string name;
    std::string page_script;
};

/// Native open, save and message dialogs; its page script routes `alert` and `confirm` to them.
Facility dialog_facility();
/// Opens addresses in the system browser; its page script hands qualifying link clicks to it.
Facility opener_facility();

/// The light or dark appearance of a window.
enum class Theme { Light, Dark };

using CommandHandler = std::function<bool(CommandCall call)>;
using SetupHook = std::function<void(App& app)>;
using MenuFactory = std::function<Result<Menu>(App& app)>;
using MenuEventListener = std::function<void(App& app, std::string id)>;

/// The settings gathered before the application is built.
struct AppBuilder {
    std::string invoke_key;
    std::vector<Facility> facilities;
    CommandHandler command_handler;
    MenuFactory menu_factory;
    std::vector<MenuEventListener> menu_listeners;
    SetupHook setup_hook;
    bool activate_at_launch = true;
    bool automation_allowed = false;  // only the test host turns this on
    std::string start_url_override;   // likewise: a page other than the app's own
};

/// Draws the per-launch invoke key; stops the process when the entropy source fails.
AppBuilder new_app_builder();
void register_facility(AppBuilder& builder, Facility facility);
void set_menu_factory(AppBuilder& builder, MenuFactory factory);
void add_menu_event_listener(AppBuilder& builder, MenuEventListener listener);
void set_command_handler(AppBuilder& builder, CommandHandler handler);
void set_setup_hook(AppBuilder& builder, SetupHook hook);

/// Lets a WebDriver session drive the window; never used by the shipped program.
void allow_automation(AppBuilder& builder);

/// Builds the application and runs its loop; comes back only with a failure text.
std::string build_and_run(AppBuilder builder, ApplicationContext context);

/// The context the application was built with.
const ApplicationContext& app_context(const App& app);

/// The window and web view `label`, when the window exists and all its web views carry that label.
std::optional<WindowHandle> find_webview_window(App& app, std::string_view label);
WindowHandle clone_window_handle(const WindowHandle& handle);

// Window and web-view requests. On the main thread they run at once; from other
// threads they are posted to the main loop, and queries wait for the answer.
// A request on a window that is gone fails.
std::optional<Theme> query_window_theme(const WindowHandle& window);
std::optional<bool> query_window_visible(const WindowHandle& window);
std::optional<std::string> query_window_title(const WindowHandle& window);
bool set_window_background(const WindowHandle& window, Rgba colour);
bool set_webview_background(const WindowHandle& window, Rgba colour);
bool set_window_icon(const WindowHandle& window, const RawIcon& icon);
bool show_window(const WindowHandle& window);
bool focus_window(const WindowHandle& window);
bool eval_script(const WindowHandle& window, std::string script);
bool request_window_close(const WindowHandle& window);
/// Greys the window's own menu item `id` and shows `busy_title` while work it
/// started goes on; with none the item is enabled again under its own title.
bool set_menu_item_busy(const WindowHandle& window, std::string id, std::optional<std::string> busy_title);

/// Runs `work` on the main loop: at once on the main thread, posted otherwise.
void post_to_main(std::function<void()> work);
bool on_main_thread();

/// A decoded picture as 8-bit RGBA.
struct DecodedImage {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

/// Decodes PNG (or another format recognised from the contents) to 8-bit RGBA.
std::optional<DecodedImage> decode_image_rgba8(std::span<const std::uint8_t> bytes);

/// A window icon of `rgba`; none unless the byte count is width x height x 4.
std::optional<RawIcon> make_window_icon(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

/// Starts a detached thread with the platform's default stack; false when it cannot start.
bool spawn_detached_thread(std::function<void()> body, std::string* error);

/// Starts a thread with `stack_bytes` of stack and waits for it; false (with the
/// system's text) when it cannot be created or joined.
bool run_on_thread_and_join(std::size_t stack_bytes, std::function<void()> body, std::string* error, bool* create_failed);

/// Sleeps the whole duration, resuming after signals.
void sleep_full(std::chrono::nanoseconds duration);

/// Writes `message` to standard error and aborts the process.
[[noreturn]] void fatal(std::string_view message);

}  // namespace penrill::shell
