#pragma once
// The main-thread side of a print: settings, the print dialog and the page
// events that tell the page how the print ended.
#include <memory>
#include <string_view>

#include "platform/print.h"
#include "platform/print_reply.h"
#include "platform/window_handle.h"
#include "print/print_job.h"

namespace penrill::print {

inline constexpr std::string_view kPrintDidNotStart = "Print did not start.";
inline constexpr std::string_view kPrinterNotAvailable = "That printer is not available.";
/// The menu item that starts a print, and its title while one is under way.
inline constexpr std::string_view kPrintMenuId = "print";
inline constexpr std::string_view kPrintingMenuTitle = "Printing…";

/// The scripts the page gets when a print ends.
inline constexpr std::string_view kPrintSucceededScript =
    "window.dispatchEvent(new CustomEvent('corvel-print-finished',{detail:{ok:true}}));"
    "window.dispatchEvent(new Event('afterprint'))";
inline constexpr std::string_view kPrintEndedScript = "window.dispatchEvent(new Event('afterprint'))";

/// What the page is told when every chosen page lies past the document's end.
std::string no_chosen_page_message(int document_pages);

/// What the page is told when laying out the sheets ran out of its time.
std::string sheets_timed_out_message(int limit_seconds);

/// The script for a print that failed with a message the page shows.
std::string print_failed_script(std::string_view message);

/// Sets up the print from `request` and opens the print dialog on the window;
/// reports exactly once through `reply`.
void run_print_operation(PrintRequest request, shell::WindowHandle window, shell::PrintReplySender reply,
                         shell::PlatformWebView* target);

}  // namespace penrill::print
