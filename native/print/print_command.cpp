/*
 * Turns a job into a running print and waits for word that it has started. The job is read and
 * checked on the calling thread, then goes with a reply sender to the window's web view, where the
 * print operation begins. The caller meanwhile blocks on the receiver until a report arrives, the
 * channel closes or kPrintStartWait runs out.
 */
#include "print/print_command.h"

#include "platform/print.h"
#include "platform/print_reply.h"
#include "platform/shell.h"
#include "print/print_job.h"
#include "print/print_operation.h"

namespace penrill::print {

Result<std::string> print_document(const shell::WindowHandle& window, const nlohmann::json& job) {
    auto read = read_print_job(job);
    if (!read) return CommandError{"invalid args `job` for command `print_document`: " + read.error().text};
    auto request = make_print_request(read.value());
    if (!request) return request.error();

    auto [sender, receiver] = shell::print_reply_channel();
    // The closure owns the request, a window handle and the sender; dropping it
    // unrun closes the channel and the wait below ends at once.
    auto closure = [request = std::move(request.value()), handle = shell::clone_window_handle(window),
                    sender = std::make_shared<shell::PrintReplySender>(std::move(sender))](
                       shell::PlatformWebView& target) mutable {
        // Moves the captures out, which is why the lambda is mutable and can serve only one run.
        run_print_operation(std::move(request), std::move(handle), std::move(*sender), &target);
    };
    if (!shell::with_platform_webview(window, std::move(closure))) {
        return CommandError{"the print could not be handed to the window"};
    }
    const auto deadline = shell::monotonic_now() + kPrintStartWait;
    auto report = shell::recv_with_deadline(receiver, deadline);
    if (!report) return CommandError{std::string(kPrintDidNotStart)};
    if (!report->ok()) return report->error();
    return std::string("null");
}

}  // namespace penrill::print
