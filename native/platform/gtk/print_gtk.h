#pragma once
// Private pieces of the GTK print backend.
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <string>

#include "platform/print.h"
#include "platform/print_pages.h"

namespace penrill::shell {

struct PlatformWebView {
    WebKitWebView* view = nullptr;
    GtkWindow* window = nullptr;
};

struct PrintSettings::Native {
    GtkPrintSettings* settings = nullptr;
    GtkPageSetup* setup = nullptr;
    bool paper_chosen = false;  // false: the printer's own paper

    ~Native() {
        if (settings) g_object_unref(settings);
        if (setup) g_object_unref(setup);
    }
};

/// The printers the print system lists now; each one referenced, free with g_list_free_full(…, g_object_unref).
GList* enumerate_printers();

/// True for GTK's "Print to File" printer (its name is translated, its backend is not).
bool is_file_printer(GtkPrinter* printer);

/// The page's margins in points, where the page number goes.
struct PageMargins {
    double right = 0;
    double bottom = 0;
};

/// How redrawing the sheets went; `document_pages` is the page count of the source.
struct SheetsResult {
    bool ok = false;
    bool nothing_chosen = false;  // no chosen page is in the document
    bool timed_out = false;       // the redraw outlived its time limit and was stopped
    int document_pages = 0;
    std::string error;
};

/// Redraws the pages of `source_pdf` that `choice` takes (its page count is
/// the source's), each numbered "n / N" in its bottom-right margin,
/// `per_sheet` to a sheet of the first page's paper as `sheet_layout` sets
/// them, left to right and top to bottom, into `output_path` as "pdf", "ps" or "svg".
SheetsResult compose_sheets(const std::string& source_pdf, const SheetChoice& choice, int per_sheet,
                            const PageMargins& margins, const std::string& output_path, const std::string& format);

/// One redraw of sheets, as `compose_sheets` takes it.
struct SheetsRequest {
    std::string source_pdf;
    SheetChoice choice;
    int per_sheet = 1;
    PageMargins margins;
    std::string output_path;
    std::string format = "pdf";
};

/// Starts `compose_sheets` for `request` in a child process of this program,
/// exchanging a request and an answer file in `folder`, and returns the child
/// (a reference). `done` gets the answer on the main thread once the child
/// ends; a child that ends without one gives a failed result, and one still
/// running after `limit` is killed and gives a result that says so. Cancelling
/// `cancellable` drops `done` unrun (the caller kills the child). When the
/// child cannot start, returns nullptr with `error` set and `done` unrun.
GSubprocess* compose_sheets_in_child(const SheetsRequest& request, const std::string& folder,
                                     std::chrono::milliseconds limit, GCancellable* cancellable,
                                     std::function<void(SheetsResult)> done, std::string* error);

/// The page count of a PDF file; 0 when it cannot be read.
int pdf_page_count(const std::string& path);

/// Removes the request and answer files of `compose_sheets_in_child` from `folder`.
void remove_sheets_exchange(const std::string& folder);

}  // namespace penrill::shell
