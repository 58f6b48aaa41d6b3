#include "print/print_operation.h"

#include <utility>

#include "platform/command_call.h"
#include "platform/shell.h"
#include "print/printer_list.h"

namespace penrill::print {

namespace {

// Tells the page of one print how it ended. The print operation holds it
// until it has reported; the slot keeps the latest one.
class PrintFinished {
public:
    explicit PrintFinished(shell::WindowHandle window) : window_(std::move(window)) {}

    void did_run(const shell::PrintEnd& end) {
        shell::set_menu_item_busy(window_, std::string(kPrintMenuId), std::nullopt);
        // A page that cannot take the script (a window closing) simply misses it.
        switch (end.kind) {
        case shell::PrintEnd::Kind::Printed: shell::eval_script(window_, std::string(kPrintSucceededScript)); break;
        case shell::PrintEnd::Kind::NoChosenPage:
            shell::eval_script(window_, print_failed_script(no_chosen_page_message(end.document_pages)));
            break;
        case shell::PrintEnd::Kind::TimedOut:
            shell::eval_script(window_, print_failed_script(sheets_timed_out_message(end.limit_seconds)));
            break;
        default: shell::eval_script(window_, std::string(kPrintEndedScript));
        }
    }

private:
    shell::WindowHandle window_;
};

// Main thread only: the delegate of the latest print.
std::shared_ptr<PrintFinished>& print_delegate_slot() {
    thread_local std::shared_ptr<PrintFinished> slot;
    return slot;
}

CommandError error(std::string_view text) { return {std::string(text)}; }

}  // namespace

std::string no_chosen_page_message(int document_pages) {
    return "This note has only " + std::to_string(document_pages) + (document_pages == 1 ? " page." : " pages.");
}

std::string sheets_timed_out_message(int limit_seconds) {
    return "Preparing the pages took longer than " + std::to_string(limit_seconds) +
           " seconds, so nothing was printed.";
}

std::string print_failed_script(std::string_view message) {
    return "window.dispatchEvent(new CustomEvent('corvel-print-finished',{detail:{ok:false,message:" +
           shell::json_escape_string(message) + "}}));" + std::string(kPrintEndedScript);
}

void run_print_operation(PrintRequest request, shell::WindowHandle window, shell::PrintReplySender reply,
                         shell::PlatformWebView* target) {
    if (!shell::on_main_thread() || !target) {
        shell::send_print_reply(reply, error(kPrintDidNotStart));
        return;
    }
    shell::PrintSettings settings;
    if (!request.printer.empty()) {
        if (!shell::printer_with_name(request.printer)) {
            shell::send_print_reply(reply, error(kPrinterNotAvailable));
            return;
        }
        settings.set_printer(request.printer);
    } else if (auto preferred = preferred_printer()) {
        // The same printer the page would have preselected, never the file
        // printer ahead of paper just because no queue is the default.
        settings.set_printer(*preferred);
    }
    if (request.paper_inches) {
        settings.set_paper_size(request.paper_inches->first * 72, request.paper_inches->second * 72);
    }
    settings.set_orientation(request.landscape);
    const double margin = request.margin_points;
    settings.set_margins(margin, margin, margin, margin);
    settings.set_scaling_factor(request.scale_factor);
    settings.set_copies(static_cast<int>(request.copies));
    settings.set_collate(request.collate);
    settings.set_pages_per_sheet(static_cast<int>(request.pages_per_side));
    if (!request.page_ranges.empty()) {
        std::vector<std::pair<int, int>> ranges;
        for (const PageRange& r : request.page_ranges) ranges.emplace_back(r.first, r.last);
        settings.set_page_ranges(ranges);
    }
    settings.set_duplex(request.duplex == Duplex::LongEdge    ? shell::DuplexMode::LongEdge
                        : request.duplex == Duplex::ShortEdge ? shell::DuplexMode::ShortEdge
                                                              : shell::DuplexMode::OneSided);
    settings.set_grayscale(request.grayscale);

    // One print at a time: the menu shows it until the print has ended.
    shell::set_menu_item_busy(window, std::string(kPrintMenuId), std::string(kPrintingMenuTitle));
    auto delegate = std::make_shared<PrintFinished>(shell::clone_window_handle(window));
    std::optional<std::string> title = shell::query_window_title(window);
    shell::run_print_operation_modal(*target, std::move(settings), std::move(title),
                                     [delegate](shell::PrintEnd end) { delegate->did_run(end); });
    print_delegate_slot() = std::move(delegate);
    shell::send_print_reply(reply, true);
}

}  // namespace penrill::print
