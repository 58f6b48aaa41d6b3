// Shell events delivered to the page: the close request and file drags.
#include <gio/gio.h>

#include "platform/gtk/gtk_app.h"

namespace penrill::shell {

// Sends the event to the listeners registered for this window's label and returns whether there
// was at least one. Scripts run asynchronously, so true means handed to the view, not that the
// page's callback has finished.
bool emit_event(App& app, const std::string& window_label, std::string_view event, const Json& payload) {
    auto listeners = app.events.by_event.find(event);
    if (listeners == app.events.by_event.end()) return false;
    auto window = app.windows.find(window_label);
    if (window == app.windows.end() || !window->second->view) return false;
    bool delivered = false;
    for (const EventListener& listener : listeners->second) {
        if (listener.window_label != window_label) continue;
        Json message = {{"event", event}, {"id", listener.event_id}, {"payload", payload}};
        // With handler 7 and event id 3 the script calls
        // runCallback(7,{"event":…,"id":3,"payload":…}). The dump escapes the payload, so quotes
        // in a file name cannot break the script.
        std::string script = "window.__PENRILL_INTERNALS__.runCallback(" + std::to_string(listener.handler) + "," +
                             message.dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
        webkit_web_view_evaluate_javascript(window->second->view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                            nullptr, nullptr);
        delivered = true;
    }
    return delivered;
}

namespace {

// One drag over the web view: its files, and whether it has entered yet.
struct DragState {
    App* app;
    // Weak, so that state attached to the view does not keep its window alive; emit drops events
    // once the window is gone.
    std::weak_ptr<WindowState> window;
    // The flags follow the drag: requested means the file list was asked for, entered that it
    // arrived and the page was told, and dropping that the next data belongs to a drop.
    bool entered = false;
    bool dropping = false;
    bool requested = false;
    std::vector<std::string> paths;
    int x = 0, y = 0;
    // Nonzero exactly while a delayed leave is waiting.
    guint leave_source = 0;
};

// Atoms are interned, so targets can be compared by value without looking at their names.
GdkAtom uri_list_atom() { return gdk_atom_intern_static_string("text/uri-list"); }

bool offers_files(GdkDragContext* context) {
    for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next) {
        if (GDK_POINTER_TO_ATOM(t->data) == uri_list_atom()) return true;
    }
    return false;
}

Json position(const DragState& drag) { return {{"x", drag.x}, {"y", drag.y}}; }

void emit(DragState& drag, std::string_view event, const Json& payload) {
    if (auto window = drag.window.lock()) emit_event(*drag.app, window->label, event, payload);
}

// The first motion asks for the file list, as the enter event needs the paths. Motions before the
// list arrives send nothing; once on_data has set entered, each one sends a drag-over.
gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
    auto* drag = static_cast<DragState*>(data);
    if (!offers_files(context)) return FALSE;  // text and other drags stay the page's own
    // Motion soon after a leave means the drag is still here, so the pending leave is cancelled
    // and no second enter is sent.
    if (drag->leave_source) {
        g_source_remove(drag->leave_source);
        drag->leave_source = 0;
    }
    drag->x = x;
    drag->y = y;
    if (!drag->entered && !drag->requested) {
        drag->requested = true;
        gtk_drag_get_data(widget, context, uri_list_atom(), time);
    } else if (drag->entered) {
        emit(*drag, "penrill://drag-over", {{"position", position(*drag)}});
    }
    // Tells the drag source that a copy would be accepted. Stopping the signal then keeps the web
    // view's own handler from treating the files as its drag.
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    g_signal_stop_emission_by_name(widget, "drag-motion");
    return TRUE;
}

gboolean emit_leave(gpointer data) {
    auto* drag = static_cast<DragState*>(data);
    // Cleared first because returning G_SOURCE_REMOVE ends this source, and a stale id must not be
    // removed later.
    drag->leave_source = 0;
    // The page hears of a leave only if it was told of the enter.
    if (drag->entered && !drag->dropping) emit(*drag, "penrill://drag-leave", nullptr);
    drag->entered = drag->requested = drag->dropping = false;
    drag->paths.clear();
    return G_SOURCE_REMOVE;
}

// Starts at most one 50 ms timer, which on_motion or on_drop can still cancel.
void on_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer data) {
    auto* drag = static_cast<DragState*>(data);
    if (!offers_files(context)) return;
    g_signal_stop_emission_by_name(widget, "drag-leave");
    // GTK sends a leave right before every drop; wait a moment to tell them apart.
    if (!drag->leave_source) drag->leave_source = g_timeout_add(50, emit_leave, drag);
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
    auto* drag = static_cast<DragState*>(data);
    if (!offers_files(context)) return FALSE;
    // A leave timer firing now would clear dropping before the data arrives, and on_data would
    // then take the drop for an enter.
    if (drag->leave_source) {
        g_source_remove(drag->leave_source);
        drag->leave_source = 0;
    }
    drag->x = x;
    drag->y = y;
    drag->dropping = true;
    // Asks for the list again; the drop is reported and finished in on_data, when the answer
    // comes.
    gtk_drag_get_data(widget, context, uri_list_atom(), time);
    g_signal_stop_emission_by_name(widget, "drag-drop");
    return TRUE;
}

std::vector<std::string> paths_of(GtkSelectionData* selection) {
    std::vector<std::string> paths;
    gchar** uris = gtk_selection_data_get_uris(selection);
    for (gchar** uri = uris; uri && *uri; ++uri) {
        if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
            paths.emplace_back(path);
            g_free(path);
        }
    }
    g_strfreev(uris);
    return paths;
}

// Receives the answers to both requests, and dropping tells them apart. Data of other types is
// left to the web view.
void on_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint, guint time,
             gpointer data) {
    auto* drag = static_cast<DragState*>(data);
    if (gtk_selection_data_get_target(selection) != uri_list_atom()) return;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    drag->paths = paths_of(selection);
    if (drag->dropping) {
        emit(*drag, "penrill://drag-drop", {{"paths", drag->paths}, {"position", position(*drag)}});
        // Success is reported without asking the source to delete anything, since the drop is a
        // copy.
        gtk_drag_finish(context, TRUE, FALSE, time);
        drag->entered = drag->requested = drag->dropping = false;
        drag->paths.clear();
    } else if (!drag->entered) {
        // Only the first answer sends an enter; a repeated one just refreshes the paths.
        drag->entered = true;
        emit(*drag, "penrill://drag-enter", {{"paths", drag->paths}, {"position", position(*drag)}});
    }
}

}  // namespace

// The window's view must already exist. The view owns the DragState through its object data, so
// the state lasts as long as the handlers that use it.
void connect_file_drops(App& app, const std::shared_ptr<WindowState>& window) {
    auto* drag = new DragState;
    drag->app = &app;
    drag->window = window;
    GtkWidget* view = GTK_WIDGET(window->view);
    g_object_set_data_full(G_OBJECT(view), "penrill-drag", drag, [](gpointer p) {
        auto* state = static_cast<DragState*>(p);
        // Otherwise the timer would fire with a pointer to freed state.
        if (state->leave_source) g_source_remove(state->leave_source);
        delete state;
    });
    g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), drag);
    g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), drag);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), drag);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), drag);
}

}  // namespace penrill::shell
