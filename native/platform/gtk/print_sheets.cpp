// The sheets that go to the paper, redrawn from the page's one-page-per-sheet
// PDF: the chosen pages in order, each with its page number, several to a
// sheet when asked. WebKitGTK's own number-up crashes its web process and it
// prints no page-margin boxes, so both are done here.
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>
#include <pango/pangocairo.h>
#include <poppler.h>

#include <algorithm>

#include "platform/gtk/print_gtk.h"

namespace penrill::shell {

namespace {

// The page number as the print styles set it: 9pt, grey, bottom right.
constexpr const char* kNumberFont = "Segoe UI, sans-serif";
constexpr double kNumberPoints = 9;
// Cairo takes colour channels from 0 to 1, hence the division by 255.
constexpr double kNumberGrey[3] = {0x3d / 255.0, 0x4a / 255.0, 0x44 / 255.0};

// Writes "n / N" into the bottom margin of a page `width` by `height` points,
// its right end on the right margin, centred in the margin's height (a margin
// too low for the text still keeps it on the page).
void stamp_page_number(cairo_t* cr, int number, int count, double width, double height, const PageMargins& margins) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string(kNumberFont);
    // An absolute size is in user-space units, here the page's points. A plain font size would
    // also be scaled by the font resolution, and at 96 dpi would come out as 12 units instead of
    // 9.
    pango_font_description_set_absolute_size(font, kNumberPoints * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    const std::string text = std::to_string(number) + " / " + std::to_string(count);
    pango_layout_set_text(layout, text.c_str(), -1);
    int text_width = 0, text_height = 0;
    pango_layout_get_size(layout, &text_width, &text_height);
    const double w = double(text_width) / PANGO_SCALE, h = double(text_height) / PANGO_SCALE;
    // With text 12 high and a bottom margin of 36, the band is 36 and the text starts 24 above the
    // page's edge. With no margin the band is 24, so the text starts 18 above the edge and ends 6
    // above it.
    const double band = std::max(margins.bottom, 2 * h);
    cairo_save(cr);
    cairo_set_source_rgb(cr, kNumberGrey[0], kNumberGrey[1], kNumberGrey[2]);
    // The point is the layout's top left corner, not its baseline. A right margin smaller than the
    // text height is widened to that height.
    cairo_move_to(cr, width - std::max(margins.right, h) - w, height - band / 2 - h / 2);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
}

}  // namespace

int pdf_page_count(const std::string& path) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    PopplerDocument* document = uri ? poppler_document_new_from_file(uri, nullptr, nullptr) : nullptr;
    g_free(uri);
    if (!document) return 0;
    const int count = poppler_document_get_n_pages(document);
    g_object_unref(document);
    return count;
}

SheetsResult compose_sheets(const std::string& source_pdf, const SheetChoice& choice, int per_sheet,
                            const PageMargins& margins, const std::string& output_path, const std::string& format) {
    SheetsResult result;
    GError* gerror = nullptr;
    gchar* uri = g_filename_to_uri(source_pdf.c_str(), nullptr, &gerror);
    PopplerDocument* document = uri ? poppler_document_new_from_file(uri, nullptr, &gerror) : nullptr;
    g_free(uri);
    // One error variable serves both calls, since the document is opened only when the URI was
    // made.
    if (!document) {
        result.error = gerror ? gerror->message : "the printed pages could not be read";
        g_clear_error(&gerror);
        return result;
    }
    result.document_pages = poppler_document_get_n_pages(document);
    // The real page count and the `per_sheet` argument replace whatever the caller left in these
    // fields.
    SheetChoice planned = choice;
    planned.document_pages = result.document_pages;
    planned.per_sheet = per_sheet;
    const auto sheets = plan_sheets(planned);
    // Returning before the surface is created leaves the output path untouched. `document_pages`
    // is already set, and `on_sheets_drawn` needs it to report that no chosen page exists.
    if (sheets.empty()) {
        g_object_unref(document);
        result.nothing_chosen = true;
        result.error = "no chosen page is in the document";
        return result;
    }
    SheetLayout sheet;
    {
        // The first page alone sets the paper; pages of other sizes are scaled to their cells
        // below.
        double width = 0, height = 0;
        PopplerPage* first = poppler_document_get_page(document, 0);
        poppler_page_get_size(first, &width, &height);
        g_object_unref(first);
        sheet = sheet_layout(per_sheet, width, height);
    }
    // Copied out because the loop variable below is also called `sheet` and hides the layout.
    const double sheet_width = sheet.width, sheet_height = sheet.height;
    const int across = sheet.across;

    // Sizes are in points, and a format other than "ps" or "svg" gives a PDF.
    cairo_surface_t* surface = format == "ps"    ? cairo_ps_surface_create(output_path.c_str(), sheet_width, sheet_height)
                               : format == "svg" ? cairo_svg_surface_create(output_path.c_str(), sheet_width, sheet_height)
                                                 : cairo_pdf_surface_create(output_path.c_str(), sheet_width, sheet_height);
    // Cairo keeps the first error and turns later drawing into no-ops, so a failure here is picked
    // up by the status check at the end.
    cairo_t* cr = cairo_create(surface);
    const double cell_width = sheet_width / across;
    const double cell_height = sheet_height / sheet.down;
    for (const auto& sheet : sheets) {
        for (std::size_t k = 0; k < sheet.size(); ++k) {
            PopplerPage* page = poppler_document_get_page(document, sheet[k]);
            double width = 0, height = 0;
            poppler_page_get_size(page, &width, &height);
            // The smaller ratio fits the whole page: 600 by 800 in a cell of 300 by 500 gives 0.5,
            // not 0.625. It is drawn 300 by 400, with 50 left above and below.
            const double factor = std::min(cell_width / width, cell_height / height);
            // Cells fill row by row: with two across, the fourth page (k = 3) lands in column 1,
            // row 1.
            const int column = static_cast<int>(k) % across, row = static_cast<int>(k) / across;
            cairo_save(cr);
            cairo_translate(cr, column * cell_width + (cell_width - width * factor) / 2,
                            row * cell_height + (cell_height - height * factor) / 2);
            cairo_scale(cr, factor, factor);
            // The clip is in the page's own coordinates and keeps its content out of neighbouring
            // cells until the restore.
            cairo_rectangle(cr, 0, 0, width, height);
            cairo_clip(cr);
            poppler_page_render_for_printing(page, cr);
            // The number is the page's place in the source, not in the selection: pages 3 and 5 of
            // 10 read "3 / 10" and "5 / 10". Drawn under the page's scale, it shrinks with the
            // page.
            stamp_page_number(cr, sheet[k] + 1, result.document_pages, width, height, margins);
            cairo_restore(cr);
            g_object_unref(page);
        }
        // Ends the sheet even when it is partly filled, leaving its remaining cells blank.
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing writes out what is still pending, so the status is read only afterwards, and
    // before the surface is destroyed.
    cairo_surface_finish(surface);
    result.ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    if (!result.ok) result.error = cairo_status_to_string(cairo_surface_status(surface));
    cairo_surface_destroy(surface);
    g_object_unref(document);
    return result;
}

}  // namespace penrill::shell
