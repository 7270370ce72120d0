/*
 * Gives the X11 window id of a wxWidgets panel under GTK, and realizes the panel when it has none
 * yet. A null result means that there is no usable window at the moment, which makes the host put
 * off its attach.
 */
#include "native_handle_p.h"

#include <wx/toplevel.h>
#include <wx/window.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdint>

namespace JOX::bridge_native {

NativeWindow panelHandle(const wxWindow* panel)
{
    if (panel == nullptr)
        return nullptr;
    auto* widget = static_cast<GtkWidget*>(panel->GetHandle());
    if (widget == nullptr || !gtk_widget_get_realized(widget))
        return nullptr;
    GdkWindow* gdk = gtk_widget_get_window(widget);
    // Under Wayland the GDK window has no X11 id, so the answer is null there even for a realized
    // panel.
    if (gdk == nullptr || !GDK_IS_X11_WINDOW(gdk))
        return nullptr;
    const auto xid = static_cast<std::uintptr_t>(gdk_x11_window_get_xid(gdk));
    // The id travels as a pointer value and must not be dereferenced.
    return reinterpret_cast<NativeWindow>(xid);
}

NativeWindow handleOnceTopLevelExists(wxWindow* panel)
{
    if (NativeWindow handle = panelHandle(panel))
        return handle;
    wxWindow* top = wxGetTopLevelParent(panel);
    auto* topWidget = top != nullptr ? static_cast<GtkWidget*>(top->GetHandle()) : nullptr;
    // gtk_widget_realize would realize the parents as well, so the panel waits until its top-level
    // window has been realized.
    if (topWidget == nullptr || !gtk_widget_get_realized(topWidget))
        return nullptr;
    return realize(panel);
}

NativeWindow realize(wxWindow* panel)
{
    if (panel == nullptr)
        return nullptr;
    auto* widget = static_cast<GtkWidget*>(panel->GetHandle());
    if (widget == nullptr)
        return nullptr;
    gtk_widget_realize(widget);
    const NativeWindow handle = panelHandle(panel);
    // The library's own connection must find the window on the server.
    if (GdkDisplay* display = gdk_display_get_default(); display != nullptr)
        gdk_display_sync(display);
    return handle;
}

} // namespace JOX::bridge_native
