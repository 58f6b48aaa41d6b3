/*
 * Connects the shell builder to the menu, command and window handlers, builds the context, then
 * passes both to build_and_run. The data folder needs the identifier from the finished context,
 * and it is set before interrupted saves are restored; both happen before the shell runs.
 * Failures, and a return from build_and_run, end in shell::fatal.
 */
#include "app/run_application.h"

#include <optional>

#include "app/app_menu.h"
#include "app/setup_main_window.h"
#include "config/app_context.h"
#include "config/embedded_assets.h"
#include "documents/command_dispatcher.h"
#include "documents/safe_write.h"

namespace penrill::app {

namespace {
constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;
}

void run_application_with(const std::function<void(shell::AppBuilder&)>& adjust) {
    shell::AppBuilder builder = shell::new_app_builder();
    shell::register_facility(builder, shell::dialog_facility());
    shell::register_facility(builder, shell::opener_facility());
    shell::set_menu_factory(builder, [](shell::App& app) { return build_app_menu(app); });
    shell::add_menu_event_listener(builder, [](shell::App& app, std::string id) { handle_menu_event(app, std::move(id)); });
    shell::set_command_handler(builder, [](shell::CommandCall call) {
        return documents::dispatch_command(std::move(call));
    });
    shell::set_setup_hook(builder, [](shell::App& app) { setup_main_window(app); });
    // Runs after the standard registrations, so the caller's step works on a complete builder;
    // run_application passes none.
    if (adjust) adjust(builder);

    // The context is built on a thread of its own with a large stack, joined at once.
    std::optional<shell::ApplicationContext> context;
    // The thread's lambda fills `context` by reference. Joining before this function goes on keeps
    // that valid, and `context` is dereferenced only after the check on `joined`.
    std::string error;
    bool create_failed = false;
    bool joined = shell::run_on_thread_and_join(
        kContextStackBytes,
        [&context, assets = config::embedded_asset_table()] { context = config::build_app_context(assets); },
        &error, &create_failed);
    if (!joined) {
        shell::fatal(create_failed ? "unable to create thread with 8MiB stack: " + error
                                   : "failed to join the start-up thread: " + error);
    }

    // The same folder the web view keeps page storage in.
    documents::set_data_folder(documents::user_data_folder() + "/" + context->config.identifier);
    documents::restore_interrupted_saves();

    std::string failure = shell::build_and_run(std::move(builder), std::move(*context));
    shell::fatal("error while running the Penrill GTK shell: " + failure);
}

void run_application() { run_application_with(nullptr); }

}  // namespace penrill::app
