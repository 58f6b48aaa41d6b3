#include "print/print_operation.h"

#include <utility>

#include "platform/shell.h"

namespace penrill::print {

namespace {

// Tells the page of one print how it ended. The print operation holds it
// until it has reported; the slot keeps the latest one.
class PrintFinished {
public:
    explicit PrintFinished(shell::WindowHandle window) : window_(std::move(window)) {}

    void did_run(bool success) {
        shell::set_menu_item_busy(window_, std::string(kPrintMenuId), std::nullopt);
        // A page that cannot take the script (a window closing) simply misses it.
        shell::eval_script(window_, std::string(success ? kPrintSucceededScript : kPrintEndedScript));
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
    const auto [across, down] = pages_across_down(request.pages_per_side);
    settings.set_pages_across_down(across, down);
    if (!request.page_ranges.empty()) {
        std::vector<std::pair<int, int>> ranges;
        for (const PageRange& r : request.page_ranges) ranges.emplace_back(r.first, r.last);
        settings.set_page_ranges(ranges);
    }
    settings.set_duplex(request.duplex == Duplex::LongEdge    ? shell::DuplexMode::LongEdge
                        : request.duplex == Duplex::ShortEdge ? shell::DuplexMode::ShortEdge
                                                              : shell::DuplexMode::OneSided);

    // One print at a time: the menu shows it until the print has ended.
    shell::set_menu_item_busy(window, std::string(kPrintMenuId), std::string(kPrintingMenuTitle));
    auto delegate = std::make_shared<PrintFinished>(shell::clone_window_handle(window));
    std::optional<std::string> title = shell::query_window_title(window);
    shell::run_print_operation_modal(*target, std::move(settings), std::move(title),
                                     [delegate](bool success) { delegate->did_run(success); });
    print_delegate_slot() = std::move(delegate);
    shell::send_print_reply(reply, true);
}

}  // namespace penrill::print
