#pragma once
// Printing through the platform: the installed printers, a private copy of the
// print settings, and a print operation over a window's web view that shows
// the system print dialog and reports how the print ended. Main thread only,
// except `with_platform_webview`.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_handle.h"

namespace penrill::shell {

/// The printer names in the system's order, the default printer's name and
/// the name of the printer that writes files rather than paper.
struct PrinterNames {
    std::vector<std::string> names;
    std::optional<std::string> default_name;
    std::optional<std::string> file_printer;
};

/// Asks the print system for its printers (the file printer included).
PrinterNames installed_printers();

/// True when a printer of exactly this name is installed.
bool printer_with_name(std::string_view name);

/// A window's web view and the window itself, as the platform knows them.
struct PlatformWebView;

/// Runs `work` on the main thread with the window's platform web view: at once
/// on the main thread, posted to the main loop otherwise. When the window is
/// gone by then, `work` is dropped unrun. False when the request cannot be sent.
bool with_platform_webview(const WindowHandle& window, std::function<void(PlatformWebView&)> work);

enum class DuplexMode { OneSided, LongEdge, ShortEdge };

/// A private copy of the print settings; the shared defaults never change.
class PrintSettings {
public:
    PrintSettings();
    PrintSettings(PrintSettings&&) noexcept;
    PrintSettings& operator=(PrintSettings&&) noexcept;
    ~PrintSettings();

    void set_printer(std::string_view name);
    void set_paper_size(double width_points, double height_points);
    void set_orientation(bool landscape);
    void set_margins(double top, double bottom, double left, double right);
    void set_scaling_factor(double factor);
    void set_copies(int copies);
    void set_collate(bool collate);
    void set_pages_per_sheet(int count);
    /// Inclusive 1-based page ranges; none prints every page.
    void set_page_ranges(const std::vector<std::pair<int, int>>& ranges);
    void set_duplex(DuplexMode mode);
    /// Asks the printer for black and white; colour is left to the printer.
    void set_grayscale(bool grayscale);

    struct Native;
    Native& native() { return *native_; }

private:
    std::unique_ptr<Native> native_;
};

/// How a print ended.
struct PrintEnd {
    enum class Kind {
        Printed,
        CancelledOrFailed,
        NoChosenPage,  // every chosen page lies past the document's end
        TimedOut,      // laying out the sheets took too long and was stopped
    };
    Kind kind = Kind::CancelledOrFailed;
    int document_pages = 0;  // the document's page count, once it was rendered
    int limit_seconds = 0;   // the time the sheets were given, when they ran out of it
};

/// Shows the print dialog for the web view's page, modal on its window, and
/// prints what the user confirms. Returns once the dialog is up; `did_run`
/// runs exactly once on the main thread with how the print ended. Without a
/// paper size set, the dialog starts on the chosen printer's own paper.
void run_print_operation_modal(PlatformWebView& target, PrintSettings settings, std::optional<std::string> job_title,
                               std::function<void(PrintEnd)> did_run);

/// The entry of the child process that redraws a print's sheets: when the
/// program was started as that child, does the redraw without any display and
/// gives the exit code; otherwise nothing. Every program that prints calls it
/// first thing in `main`.
std::optional<int> compose_sheets_if_asked(int argc, char** argv);

/// The test host's time limit for every redraw of sheets, in place of the one
/// that fits the document. Never used by the shipped program.
void limit_sheet_redraws_to(std::chrono::milliseconds limit);

/// The test host's stand-in for the user: every print dialog is confirmed at
/// once as prepared, and prints to the file printer go to
/// `<folder>/print-<n>.pdf` (n counting from 1). Never used by the shipped program.
void confirm_print_dialogs_into(std::string folder);

}  // namespace penrill::shell
