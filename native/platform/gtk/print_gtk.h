#pragma once
// Private pieces of the GTK print backend.
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <webkit2/webkit2.h>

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
    int across = 1;
    int down = 1;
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
    int document_pages = 0;
    std::string error;
};

/// Redraws the pages of `source_pdf` that `choice` takes (its page count is
/// the source's), each numbered "n / N" in its bottom-right margin, `across`
/// by `down` on sheets of the first page's size, left to right and top to
/// bottom, into `output_path` as "pdf", "ps" or "svg".
SheetsResult compose_sheets(const std::string& source_pdf, const SheetChoice& choice, int across, int down,
                            const PageMargins& margins, const std::string& output_path, const std::string& format);

}  // namespace penrill::shell
