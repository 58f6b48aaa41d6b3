/* A window that drags the files named on its command line, as a file manager
   would; the desktop tests drop them on the editor with the pointer. */
#include <gtk/gtk.h>

static gchar **uris;

static void on_drag_data_get(GtkWidget *widget, GdkDragContext *context, GtkSelectionData *data, guint info,
                             guint time, gpointer user_data) {
    (void)widget, (void)context, (void)info, (void)time, (void)user_data;
    gtk_selection_data_set_uris(data, uris);
}

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    uris = g_new0(gchar *, argc);
    for (int i = 1; i < argc; ++i) uris[i - 1] = g_filename_to_uri(argv[i], NULL, NULL);

    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "penrill-drag-source");
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
    GtkWidget *area = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window), area);
    GtkTargetEntry target = {"text/uri-list", 0, 0};
    gtk_drag_source_set(area, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
    g_signal_connect(area, "drag-data-get", G_CALLBACK(on_drag_data_get), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
