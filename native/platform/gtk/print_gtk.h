#pragma once
// Private pieces of the GTK print backend.
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <webkit2/webkit2.h>

#include <string>

#include "platform/print.h"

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
};

/// The printers the print system lists now; each one referenced, free with g_list_free_full(…, g_object_unref).
GList* enumerate_printers();

/// True for GTK's "Print to File" printer (its name is translated, its backend is not).
bool is_file_printer(GtkPrinter* printer);

/// Lays the pages of `source_pdf` out `across` by `down` on sheets of the first
/// page's size, left to right and top to bottom, into `output_path` as "pdf",
/// "ps" or "svg". False with `error` set when the source cannot be read.
bool lay_out_sheets(const std::string& source_pdf, int across, int down, const std::string& output_path,
                    const std::string& format, std::string& error);

}  // namespace penrill::shell
