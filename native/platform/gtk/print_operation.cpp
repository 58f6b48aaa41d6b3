// The print operation over a web view: GTK's print dialog, then WebKitGTK
// renders the page and the pages go to the chosen printer.
//
// WebKitGTK 2.50 prints blank landscape pages straight to a CUPS queue, crashes
// its web process when asked for several pages per sheet and prints no page
// numbers, while rendering the whole document one page per sheet to a PDF
// works. So every print is rendered that way to a private PDF first; the
// chosen pages are then numbered and laid out on sheets here, and the result
// goes to the file the user chose or to the queue as a print job. The redraw
// runs in a child process, so the fonts it loads leave with it.
#include <glib/gstdio.h>

#include <algorithm>
#include <chrono>

#include "platform/gtk/print_gtk.h"

namespace penrill::shell {

namespace {

// The page's render and the redrawn sheets, in the print's private folder.
constexpr const char* kPagesName = "pages.pdf";
constexpr const char* kSheetsName = "sheets";

std::string g_confirm_folder;  // the test host's stand-in answer, when set
std::optional<std::chrono::milliseconds> g_redraw_limit;  // the test host's, when set
int g_confirmed_prints = 0;

struct PrintRun {
    WebKitWebView* view = nullptr;
    GtkWindow* window = nullptr;
    PrintSettings settings;
    std::optional<std::string> title;
    std::function<void(PrintEnd)> did_run;

    GtkPrinter* printer = nullptr;         // what the user chose
    GtkPrintSettings* chosen = nullptr;    // the dialog's settings
    GtkPageSetup* setup = nullptr;
    int per_sheet = 1;
    bool to_file = false;
    std::string temp_folder;               // where the page renders before it goes anywhere
    std::string output_path;               // the user's file, for the file printer
    std::string format = "pdf";

    GtkWidget* dialog = nullptr;           // while the dialog is up
    WebKitPrintOperation* operation = nullptr;  // while the page renders
    gulong crash_handler = 0;
    bool render_failed = false;
    GSubprocess* composer = nullptr;       // while the sheets are redrawn
    GCancellable* composing = nullptr;

    ~PrintRun() {
        if (dialog) {
            g_signal_handlers_disconnect_by_data(dialog, this);
            gtk_widget_destroy(dialog);
        }
        if (crash_handler) g_signal_handler_disconnect(view, crash_handler);
        if (operation) {
            g_signal_handlers_disconnect_by_data(operation, this);
            g_object_unref(operation);
        }
        if (composing) {
            g_cancellable_cancel(composing);  // its answer finds no run
            g_object_unref(composing);
        }
        if (composer) {
            g_subprocess_force_exit(composer);
            g_object_unref(composer);
        }
        if (!temp_folder.empty()) {
            remove_sheets_exchange(temp_folder);
            for (const char* name : {kPagesName, kSheetsName}) g_remove((temp_folder + "/" + name).c_str());
            g_rmdir(temp_folder.c_str());
        }
        if (printer) g_object_unref(printer);
        if (chosen) g_object_unref(chosen);
        if (setup) g_object_unref(setup);
        g_object_unref(view);
        g_object_unref(window);
    }

    // Reports how the print ended, once, and lets the run go.
    static void finish(PrintRun* run, PrintEnd end) {
        auto did_run = std::move(run->did_run);
        delete run;
        if (did_run) did_run(end);
    }
    static void finish(PrintRun* run, bool printed) {
        finish(run, PrintEnd{printed ? PrintEnd::Kind::Printed : PrintEnd::Kind::CancelledOrFailed});
    }
};

std::string file_path_of(const char* uri) {
    if (!uri) return {};
    gchar* path = g_filename_from_uri(uri, nullptr, nullptr);
    std::string out = path ? path : "";
    g_free(path);
    return out;
}

std::string file_uri_of(const std::string& path) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string out = uri ? uri : "";
    g_free(uri);
    return out;
}

GtkPrinter* find_printer(const std::function<bool(GtkPrinter*)>& wanted) {
    GtkPrinter* found = nullptr;
    GList* printers = enumerate_printers();
    for (GList* it = printers; it && !found; it = it->next) {
        if (wanted(GTK_PRINTER(it->data))) found = GTK_PRINTER(g_object_ref(it->data));
    }
    g_list_free_full(printers, g_object_unref);
    return found;
}

void on_job_sent(GtkPrintJob*, gpointer data, const GError* error) {
    PrintRun::finish(static_cast<PrintRun*>(data), error == nullptr);
}

// Sends the redrawn sheets to the chosen queue, with copies, collation and
// two-sided printing left to the printer and everything else already applied.
void send_to_queue(PrintRun* run, const std::string& pdf) {
    GtkPrintSettings* job_settings = gtk_print_settings_copy(run->chosen);
    gtk_print_settings_set_number_up(job_settings, 1);
    gtk_print_settings_set_print_pages(job_settings, GTK_PRINT_PAGES_ALL);
    gtk_print_settings_set_page_ranges(job_settings, nullptr, 0);
    gtk_print_settings_set_scale(job_settings, 100);
    gtk_print_settings_set_page_set(job_settings, GTK_PAGE_SET_ALL);
    gtk_print_settings_set_reverse(job_settings, FALSE);
    GtkPrintJob* job = gtk_print_job_new(run->title.value_or("Penrill").c_str(), run->printer, job_settings, run->setup);
    g_object_unref(job_settings);
    GError* error = nullptr;
    if (!gtk_print_job_set_source_file(job, pdf.c_str(), &error)) {
        g_clear_error(&error);
        g_object_unref(job);
        PrintRun::finish(run, false);
        return;
    }
    gtk_print_job_send(job, on_job_sent, run, nullptr);
    g_object_unref(job);  // the job keeps itself until it is sent
}

void on_render_failed(WebKitPrintOperation*, GError*, gpointer data) {
    static_cast<PrintRun*>(data)->render_failed = true;
}

// A web process that dies mid-print may still report "finished" (and leaves no
// pages): the print has failed, whatever the operation says later.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    PrintRun::finish(static_cast<PrintRun*>(data), false);
}

// What the dialog chose, for the redraw: the queue makes its own copies.
SheetChoice sheet_choice(PrintRun* run) {
    SheetChoice choice;
    GtkPrintSettings* chosen = run->chosen;
    if (gtk_print_settings_get_print_pages(chosen) == GTK_PRINT_PAGES_RANGES) {
        int count = 0;
        GtkPageRange* ranges = gtk_print_settings_get_page_ranges(chosen, &count);
        for (int i = 0; i < count; ++i) choice.ranges.emplace_back(ranges[i].start, ranges[i].end);
        g_free(ranges);
    }
    const GtkPageSet set = gtk_print_settings_get_page_set(chosen);
    choice.sheet_set = set == GTK_PAGE_SET_EVEN ? SheetSet::Even : set == GTK_PAGE_SET_ODD ? SheetSet::Odd : SheetSet::All;
    choice.reverse = gtk_print_settings_get_reverse(chosen);
    if (run->to_file) {
        choice.copies = gtk_print_settings_get_n_copies(chosen);
        choice.collate = gtk_print_settings_get_collate(chosen);
    }
    return choice;
}

// The sheets take the place of the user's file only once they are whole, so a
// redraw that fails or is stopped leaves no torn file there.
bool move_into_place(const std::string& sheets, const std::string& path) {
    GFile* from = g_file_new_for_path(sheets.c_str());
    GFile* to = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    const bool moved = g_file_move(from, to, G_FILE_COPY_OVERWRITE, nullptr, nullptr, nullptr, &error);
    if (!moved) g_warning("Penrill could not write the printed file: %s", error->message);
    g_clear_error(&error);
    g_object_unref(from);
    g_object_unref(to);
    return moved;
}

void on_sheets_drawn(PrintRun* run, const SheetsResult& drawn, const std::string& sheets, int limit_seconds) {
    g_clear_object(&run->composer);
    g_clear_object(&run->composing);
    if (drawn.nothing_chosen && drawn.document_pages > 0) {
        return PrintRun::finish(run, PrintEnd{PrintEnd::Kind::NoChosenPage, drawn.document_pages});
    }
    if (!drawn.ok) g_warning("Penrill could not draw the print's sheets: %s", drawn.error.c_str());
    if (drawn.timed_out) return PrintRun::finish(run, PrintEnd{PrintEnd::Kind::TimedOut, 0, limit_seconds});
    if (!drawn.ok) return PrintRun::finish(run, false);
    if (run->to_file) return PrintRun::finish(run, move_into_place(sheets, run->output_path));
    send_to_queue(run, sheets);
}

void on_rendered(WebKitPrintOperation*, gpointer data) {
    auto* run = static_cast<PrintRun*>(data);
    g_signal_handlers_disconnect_by_data(run->operation, run);
    g_clear_object(&run->operation);
    g_signal_handler_disconnect(run->view, run->crash_handler);
    run->crash_handler = 0;
    if (run->render_failed) return PrintRun::finish(run, false);
    const PageMargins margins{gtk_page_setup_get_right_margin(run->setup, GTK_UNIT_POINTS),
                              gtk_page_setup_get_bottom_margin(run->setup, GTK_UNIT_POINTS)};
    // The user's file is written only from a whole render, so a web process
    // that dies mid-print leaves no torn file behind.
    const SheetsRequest request{run->temp_folder + "/" + kPagesName,
                                sheet_choice(run),
                                run->per_sheet,
                                margins,
                                run->temp_folder + "/" + kSheetsName,
                                run->to_file ? run->format : "pdf"};
    SheetChoice planned = request.choice;
    planned.document_pages = pdf_page_count(request.source_pdf);
    planned.per_sheet = request.per_sheet;
    const auto limit = g_redraw_limit.value_or(redraw_time_limit(planned));
    const int limit_seconds = static_cast<int>(std::chrono::ceil<std::chrono::seconds>(limit).count());
    run->composing = g_cancellable_new();
    std::string error;
    run->composer = compose_sheets_in_child(
        request, run->temp_folder, limit, run->composing,
        [run, sheets = request.output_path, limit_seconds](SheetsResult drawn) {
            on_sheets_drawn(run, drawn, sheets, limit_seconds);
        },
        &error);
    if (!run->composer) {
        g_warning("Penrill could not start drawing the print's sheets: %s", error.c_str());
        PrintRun::finish(run, false);
    }
}

void start_print(PrintRun* run) {
    run->per_sheet = std::max(1, gtk_print_settings_get_number_up(run->chosen));
    run->to_file = is_file_printer(run->printer);
    if (run->to_file) {
        run->output_path = file_path_of(gtk_print_settings_get(run->chosen, GTK_PRINT_SETTINGS_OUTPUT_URI));
        if (const char* format = gtk_print_settings_get(run->chosen, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT)) {
            run->format = format;
        }
        if (run->output_path.empty()) return PrintRun::finish(run, false);
    }

    GtkPrintSettings* render = gtk_print_settings_copy(run->chosen);
    gtk_print_settings_set_printer(render, gtk_printer_get_name(run->printer));
    gtk_print_settings_set_number_up(render, 1);
    {
        gchar* folder = g_dir_make_tmp("penrill-print-XXXXXX", nullptr);
        GtkPrinter* file_printer = run->to_file ? GTK_PRINTER(g_object_ref(run->printer)) : find_printer(is_file_printer);
        if (!folder || !file_printer) {
            g_free(folder);
            if (file_printer) g_object_unref(file_printer);
            g_object_unref(render);
            return PrintRun::finish(run, false);
        }
        run->temp_folder = folder;
        g_free(folder);
        gtk_print_settings_set_printer(render, gtk_printer_get_name(file_printer));
        g_object_unref(file_printer);
        gtk_print_settings_set(render, GTK_PRINT_SETTINGS_OUTPUT_URI, file_uri_of(run->temp_folder + "/" + kPagesName).c_str());
        gtk_print_settings_set(render, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        // The whole document once: the pages, their order and the copies are chosen in the redraw.
        gtk_print_settings_set_print_pages(render, GTK_PRINT_PAGES_ALL);
        gtk_print_settings_set_page_ranges(render, nullptr, 0);
        gtk_print_settings_set_page_set(render, GTK_PAGE_SET_ALL);
        gtk_print_settings_set_reverse(render, FALSE);
        gtk_print_settings_set_n_copies(render, 1);
        gtk_print_settings_set_duplex(render, GTK_PRINT_DUPLEX_SIMPLEX);
    }

    run->operation = webkit_print_operation_new(run->view);
    webkit_print_operation_set_print_settings(run->operation, render);
    webkit_print_operation_set_page_setup(run->operation, run->setup);
    g_object_unref(render);
    g_signal_connect(run->operation, "failed", G_CALLBACK(on_render_failed), run);
    g_signal_connect(run->operation, "finished", G_CALLBACK(on_rendered), run);
    run->crash_handler = g_signal_connect(run->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), run);
    webkit_print_operation_print(run->operation);
}

void keep_margins(GtkPageSetup* setup, GtkPageSetup* prepared) {
    gtk_page_setup_set_top_margin(setup, gtk_page_setup_get_top_margin(prepared, GTK_UNIT_POINTS), GTK_UNIT_POINTS);
    gtk_page_setup_set_bottom_margin(setup, gtk_page_setup_get_bottom_margin(prepared, GTK_UNIT_POINTS), GTK_UNIT_POINTS);
    gtk_page_setup_set_left_margin(setup, gtk_page_setup_get_left_margin(prepared, GTK_UNIT_POINTS), GTK_UNIT_POINTS);
    gtk_page_setup_set_right_margin(setup, gtk_page_setup_get_right_margin(prepared, GTK_UNIT_POINTS), GTK_UNIT_POINTS);
}

void on_dialog_response(GtkDialog* dialog, int response, gpointer data) {
    auto* run = static_cast<PrintRun*>(data);
    auto* unix_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
    if (response == GTK_RESPONSE_OK) {
        if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(unix_dialog)) {
            run->printer = GTK_PRINTER(g_object_ref(printer));
        }
        run->chosen = gtk_print_unix_dialog_get_settings(unix_dialog);
        run->setup = gtk_page_setup_copy(gtk_print_unix_dialog_get_page_setup(unix_dialog));
        // A paper picked in the dialog comes with the paper list's margins; the
        // margin chosen before the dialog is the one the page is laid out for.
        keep_margins(run->setup, run->settings.native().setup);
    }
    g_signal_handlers_disconnect_by_data(dialog, run);
    run->dialog = nullptr;
    gtk_widget_destroy(GTK_WIDGET(dialog));
    if (!run->printer) return PrintRun::finish(run, false);  // cancelled
    start_print(run);
}

void on_dialog_destroyed(GtkWidget*, gpointer data) {
    auto* run = static_cast<PrintRun*>(data);
    run->dialog = nullptr;
    PrintRun::finish(run, false);
}

void show_dialog(PrintRun* run) {
    GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, run->window);
    auto* unix_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
    PrintSettings::Native& prepared = run->settings.native();
    gtk_print_unix_dialog_set_settings(unix_dialog, prepared.settings);
    gtk_print_unix_dialog_set_page_setup(unix_dialog, prepared.setup);
    gtk_print_unix_dialog_set_embed_page_setup(unix_dialog, TRUE);
    // What this program does itself, whatever the printer can do.
    gtk_print_unix_dialog_set_manual_capabilities(
        unix_dialog, GtkPrintCapabilities(GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_COPIES |
                                          GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_SCALE |
                                          GTK_PRINT_CAPABILITY_GENERATE_PDF | GTK_PRINT_CAPABILITY_NUMBER_UP));
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), run);
    // The window closing takes the dialog with it, unanswered.
    g_signal_connect(dialog, "destroy", G_CALLBACK(on_dialog_destroyed), run);
    run->dialog = dialog;
    gtk_widget_show(dialog);
}

// The test host's user: confirms the prepared settings on the printer they name.
gboolean confirm_as_prepared(gpointer data) {
    auto* run = static_cast<PrintRun*>(data);
    PrintSettings::Native& prepared = run->settings.native();
    const char* name = gtk_print_settings_get_printer(prepared.settings);
    const std::string wanted = name ? name : "";
    run->printer = find_printer([&](GtkPrinter* p) {
        return wanted.empty() ? gtk_printer_is_default(p) : wanted == gtk_printer_get_name(p);
    });
    if (!run->printer && wanted.empty()) run->printer = find_printer(is_file_printer);
    if (!run->printer) {
        PrintRun::finish(run, false);
        return G_SOURCE_REMOVE;
    }
    run->chosen = gtk_print_settings_copy(prepared.settings);
    run->setup = gtk_page_setup_copy(prepared.setup);
    if (is_file_printer(run->printer)) {
        const std::string path = g_confirm_folder + "/print-" + std::to_string(++g_confirmed_prints) + ".pdf";
        gtk_print_settings_set(run->chosen, GTK_PRINT_SETTINGS_OUTPUT_URI, file_uri_of(path).c_str());
        gtk_print_settings_set(run->chosen, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    }
    start_print(run);
    return G_SOURCE_REMOVE;
}

void on_details_acquired(GtkPrinter*, gboolean, gpointer data) { *static_cast<bool*>(data) = true; }

// Without a paper of the user's, the dialog starts on the printer's own paper
// (a CUPS queue's PPD default) rather than the locale's.
void start_on_printer_paper(PrintSettings::Native& prepared) {
    if (prepared.paper_chosen) return;
    const char* name = gtk_print_settings_get_printer(prepared.settings);
    const std::string wanted = name ? name : "";
    GtkPrinter* printer =
        find_printer([&](GtkPrinter* p) { return wanted.empty() ? gtk_printer_is_default(p) : wanted == gtk_printer_get_name(p); });
    if (!printer) return;
    if (!gtk_printer_has_details(printer)) {
        bool acquired = false;
        const gulong handler = g_signal_connect(printer, "details-acquired", G_CALLBACK(on_details_acquired), &acquired);
        gtk_printer_request_details(printer);
        // Bounded well inside the page's wait for the dialog: a queue whose
        // server stops answering keeps the locale's paper.
        const gint64 deadline = g_get_monotonic_time() + 3 * G_USEC_PER_SEC;
        while (!acquired && g_get_monotonic_time() < deadline) {
            if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
        }
        g_signal_handler_disconnect(printer, handler);
    }
    if (GtkPageSetup* own = gtk_printer_get_default_page_size(printer)) {
        GtkPaperSize* paper = gtk_page_setup_get_paper_size(own);
        gtk_page_setup_set_paper_size(prepared.setup, paper);
        gtk_print_settings_set_paper_size(prepared.settings, paper);
        g_object_unref(own);
    }
    g_object_unref(printer);
}

}  // namespace

void run_print_operation_modal(PlatformWebView& target, PrintSettings settings, std::optional<std::string> job_title,
                               std::function<void(PrintEnd)> did_run) {
    auto* run = new PrintRun{};
    run->view = WEBKIT_WEB_VIEW(g_object_ref(target.view));
    run->window = GTK_WINDOW(g_object_ref(target.window));
    run->settings = std::move(settings);
    run->title = std::move(job_title);
    run->did_run = std::move(did_run);
    start_on_printer_paper(run->settings.native());
    if (!g_confirm_folder.empty()) {
        g_idle_add(confirm_as_prepared, run);
        return;
    }
    show_dialog(run);
}

void confirm_print_dialogs_into(std::string folder) { g_confirm_folder = std::move(folder); }

void limit_sheet_redraws_to(std::chrono::milliseconds limit) { g_redraw_limit = limit; }

}  // namespace penrill::shell
