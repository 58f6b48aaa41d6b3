// The printer list, the private print settings and the hand-off to the main
// thread with the window's web view.
#include <cmath>
#include <cstring>

#include "platform/gtk/gtk_app.h"
#include "platform/gtk/print_gtk.h"

namespace penrill::shell {

namespace {

// Takes its own reference, so the list outlives the enumeration. `data` is the address of the list
// head, since appending to an empty list changes it.
gboolean collect_printer(GtkPrinter* printer, gpointer data) {
    auto** list = static_cast<GList**>(data);
    *list = g_list_append(*list, g_object_ref(printer));
    return FALSE;  // keep going
}

}  // namespace

GList* enumerate_printers() {
    // GTK gets the address of this local, which works only because the call blocks until the
    // listing is over. Other main-loop events can run meanwhile.
    GList* printers = nullptr;
    // Waits (in a nested loop) until every print backend has listed its printers.
    gtk_enumerate_printers(collect_printer, &printers, nullptr, TRUE);
    return printers;
}

bool is_file_printer(GtkPrinter* printer) {
    GtkPrintBackend* backend = gtk_printer_get_backend(printer);
    return backend && std::strcmp(G_OBJECT_TYPE_NAME(backend), "GtkPrintBackendFile") == 0;
}

PrinterNames installed_printers() {
    PrinterNames out;
    GList* printers = enumerate_printers();
    for (GList* it = printers; it; it = it->next) {
        auto* printer = GTK_PRINTER(it->data);
        const char* name = gtk_printer_get_name(printer);
        if (!name) continue;
        out.names.emplace_back(name);
        // The first default printer and the first file printer win; later matches appear in
        // `names` only.
        if (gtk_printer_is_default(printer) && !out.default_name) out.default_name = name;
        if (is_file_printer(printer) && !out.file_printer) out.file_printer = name;
    }
    g_list_free_full(printers, g_object_unref);
    return out;
}

bool printer_with_name(std::string_view name) {
    PrinterNames installed = installed_printers();
    for (const std::string& n : installed.names) {
        if (n == name) return true;
    }
    return false;
}

// True means the work was posted, not that it ran: the window can go before the main thread gets
// to it, hence the second check there. `target` lives on the lambda's stack, so work that
// continues after returning must hold its own references, as `run_print_operation_modal` does.
bool with_platform_webview(const WindowHandle& window, std::function<void(PlatformWebView&)> work) {
    auto state = window.shared();
    if (!state) return false;
    post_to_main([state, work = std::move(work)] {
        if (!state->window || !state->view) return;  // the window is gone: the work is dropped
        PlatformWebView target{state->view, state->window};
        work(target);
    });
    return true;
}

// Both objects exist from the start, so the setters use them unchecked. A moved-from PrintSettings
// has no `native_`, and a setter called on it would dereference null.
PrintSettings::PrintSettings() : native_(std::make_unique<Native>()) {
    native_->settings = gtk_print_settings_new();
    native_->setup = gtk_page_setup_new();
}

// The moves and the destructor are defaulted here rather than inline because destroying `native_`
// needs the full definition of Native.
PrintSettings::PrintSettings(PrintSettings&&) noexcept = default;
PrintSettings& PrintSettings::operator=(PrintSettings&&) noexcept = default;

PrintSettings::~PrintSettings() = default;

void PrintSettings::set_printer(std::string_view name) {
    gtk_print_settings_set_printer(native_->settings, std::string(name).c_str());
}

void PrintSettings::set_paper_size(double width_points, double height_points) {
    // A known size keeps its standard name, so printers see "iso_a4" rather than a custom size.
    GList* sizes = gtk_paper_size_get_paper_sizes(FALSE);
    GtkPaperSize* chosen = nullptr;
    for (GList* it = sizes; it; it = it->next) {
        auto* size = static_cast<GtkPaperSize*>(it->data);
        // Half a point of slack absorbs rounding: 595 by 842 finds A4, which is about 595.28 by
        // 841.89. The sides are not swapped, so 842 by 595 misses it. The match is copied because
        // the list is freed below.
        if (!chosen && std::abs(gtk_paper_size_get_width(size, GTK_UNIT_POINTS) - width_points) < 0.5 &&
            std::abs(gtk_paper_size_get_height(size, GTK_UNIT_POINTS) - height_points) < 0.5) {
            chosen = gtk_paper_size_copy(size);
        }
    }
    g_list_free_full(sizes, reinterpret_cast<GDestroyNotify>(gtk_paper_size_free));
    if (!chosen) chosen = gtk_paper_size_new_custom("penrill", "Custom", width_points, height_points, GTK_UNIT_POINTS);
    // The dialog is given both the setup and the settings, so the paper goes into both. The
    // margins in the setup stay as they are.
    gtk_page_setup_set_paper_size(native_->setup, chosen);
    gtk_print_settings_set_paper_size(native_->settings, chosen);
    gtk_paper_size_free(chosen);
    // Without this, `start_on_printer_paper` would replace the size with the printer's default.
    native_->paper_chosen = true;
}

void PrintSettings::set_orientation(bool landscape) {
    const GtkPageOrientation o = landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT;
    gtk_page_setup_set_orientation(native_->setup, o);
    gtk_print_settings_set_orientation(native_->settings, o);
}

// Margins live in the page setup alone, in points. They are put back after the dialog, and the
// right and bottom ones later place the page number.
void PrintSettings::set_margins(double top, double bottom, double left, double right) {
    gtk_page_setup_set_top_margin(native_->setup, top, GTK_UNIT_POINTS);
    gtk_page_setup_set_bottom_margin(native_->setup, bottom, GTK_UNIT_POINTS);
    gtk_page_setup_set_left_margin(native_->setup, left, GTK_UNIT_POINTS);
    gtk_page_setup_set_right_margin(native_->setup, right, GTK_UNIT_POINTS);
}

// GTK takes a percentage: 0.8 becomes 80.
void PrintSettings::set_scaling_factor(double factor) { gtk_print_settings_set_scale(native_->settings, factor * 100); }

void PrintSettings::set_copies(int copies) { gtk_print_settings_set_n_copies(native_->settings, copies); }

void PrintSettings::set_collate(bool collate) { gtk_print_settings_set_collate(native_->settings, collate); }

// The web view still renders one page per sheet; `start_print` reads this count for the redraw,
// which fills its cells in the same order.
void PrintSettings::set_pages_per_sheet(int count) {
    gtk_print_settings_set_number_up(native_->settings, count);
    gtk_print_settings_set_number_up_layout(native_->settings, GTK_NUMBER_UP_LAYOUT_LEFT_TO_RIGHT_TOP_TO_BOTTOM);
}

// Both ends are inclusive, so pages 2 to 5 become 1 to 4. The RANGES mode matters too:
// `sheet_choice` ignores the ranges without it.
void PrintSettings::set_page_ranges(const std::vector<std::pair<int, int>>& ranges) {
    std::vector<GtkPageRange> gtk_ranges;
    // GTK counts pages from 0.
    for (const auto& [first, last] : ranges) gtk_ranges.push_back({first - 1, last - 1});
    gtk_print_settings_set_print_pages(native_->settings, GTK_PRINT_PAGES_RANGES);
    gtk_print_settings_set_page_ranges(native_->settings, gtk_ranges.data(), static_cast<int>(gtk_ranges.size()));
}

void PrintSettings::set_duplex(DuplexMode mode) {
    gtk_print_settings_set_duplex(native_->settings, mode == DuplexMode::LongEdge    ? GTK_PRINT_DUPLEX_HORIZONTAL
                                                     : mode == DuplexMode::ShortEdge ? GTK_PRINT_DUPLEX_VERTICAL
                                                                                     : GTK_PRINT_DUPLEX_SIMPLEX);
}

// False changes nothing, so it does not undo an earlier true.
void PrintSettings::set_grayscale(bool grayscale) {
    if (!grayscale) return;
    gtk_print_settings_set_use_color(native_->settings, FALSE);
    // GTK passes "cups-" settings on as the job's options: the IPP attribute
    // for driverless queues and the usual PPD choice for the rest.
    gtk_print_settings_set(native_->settings, "cups-print-color-mode", "monochrome");
    gtk_print_settings_set(native_->settings, "cups-ColorModel", "Gray");
}

}  // namespace penrill::shell
