/* The floor for the start-up figures: a bare GTK window holding a WebKitGTK
 * view whose page retitles the window from its first script. */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static void on_title(WebKitWebView* view, GParamSpec* spec, gpointer window) {
    (void)spec;
    const char* title = webkit_web_view_get_title(view);
    if (title && *title) gtk_window_set_title(GTK_WINDOW(window), title);
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "notify::title", G_CALLBACK(on_title), window);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                              "<p>floor</p><script>document.title = 'floor ready';</script>", "about:blank");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
