// Several pages per sheet, laid out from a one-page-per-sheet PDF. WebKitGTK's
// own number-up crashes its web process, so the page is printed plainly and
// the sheets are composed here.
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>
#include <poppler.h>

#include <algorithm>

#include "platform/gtk/print_gtk.h"

namespace penrill::shell {

bool lay_out_sheets(const std::string& source_pdf, int across, int down, const std::string& output_path,
                    const std::string& format, std::string& error) {
    GError* gerror = nullptr;
    gchar* uri = g_filename_to_uri(source_pdf.c_str(), nullptr, &gerror);
    PopplerDocument* document = uri ? poppler_document_new_from_file(uri, nullptr, &gerror) : nullptr;
    g_free(uri);
    if (!document) {
        error = gerror ? gerror->message : "the printed pages could not be read";
        g_clear_error(&gerror);
        return false;
    }
    const int pages = poppler_document_get_n_pages(document);
    if (pages < 1) {
        g_object_unref(document);
        error = "the print produced no pages";
        return false;
    }
    double sheet_width = 0, sheet_height = 0;
    {
        PopplerPage* first = poppler_document_get_page(document, 0);
        poppler_page_get_size(first, &sheet_width, &sheet_height);
        g_object_unref(first);
    }

    cairo_surface_t* surface = format == "ps"    ? cairo_ps_surface_create(output_path.c_str(), sheet_width, sheet_height)
                               : format == "svg" ? cairo_svg_surface_create(output_path.c_str(), sheet_width, sheet_height)
                                                 : cairo_pdf_surface_create(output_path.c_str(), sheet_width, sheet_height);
    cairo_t* cr = cairo_create(surface);
    const int per_sheet = across * down;
    const double cell_width = sheet_width / across;
    const double cell_height = sheet_height / down;
    for (int start = 0; start < pages; start += per_sheet) {
        for (int k = 0; k < per_sheet && start + k < pages; ++k) {
            PopplerPage* page = poppler_document_get_page(document, start + k);
            double width = 0, height = 0;
            poppler_page_get_size(page, &width, &height);
            const double factor = std::min(cell_width / width, cell_height / height);
            cairo_save(cr);
            cairo_translate(cr, (k % across) * cell_width + (cell_width - width * factor) / 2,
                            (k / across) * cell_height + (cell_height - height * factor) / 2);
            cairo_scale(cr, factor, factor);
            cairo_rectangle(cr, 0, 0, width, height);
            cairo_clip(cr);
            poppler_page_render_for_printing(page, cr);
            cairo_restore(cr);
            g_object_unref(page);
        }
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    if (!ok) error = cairo_status_to_string(cairo_surface_status(surface));
    cairo_surface_destroy(surface);
    g_object_unref(document);
    return ok;
}

}  // namespace penrill::shell
