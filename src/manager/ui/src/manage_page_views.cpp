// The workspace page's editors: the one shown over the manage window (its
// panel placed between the window's margins, the frame grown to fit it, the
// hole cut into the manage window), the detached windows with their header
// strips, and the scale of the hosted views.
#include <manager_ui/manage_page.h>

#include "x11_shape_p.h"

#include <manager_ui/plugin_window_frame.h>

#include <core/connection/connection_entry.h>
#include <core/connection/connection_multi_channel.h>
#include <core/jox_config_manager.h>
#include <core/logger/log.h>
#include <runtime/iconnection_manager.h>
#include <views_contract/ijox_manage_window.h>

#include <wx/display.h>
#include <wx/frame.h>

#include <algorithm>
#include <cstdint>

namespace JOX {

namespace {

constexpr int headerHeight = 48;
// How far to the right of the main window a newly detached window is placed.
constexpr int detachedOffsetX = 300;

using Header = IJOXManageWindow::DetachedHeaderHandle;

/// Where a frame of `size` goes so that it stays on the screen it is on:
/// its place, moved left and up only as far as the screen's work area
/// needs (its top-left corner never leaves the area).
wxRect keptOnScreen(const wxWindow& frame, const wxSize& size)
{
    // wxNOT_FOUND means the frame is on no display; display 0 is used then.
    const int index = wxDisplay::GetFromWindow(&frame);
    const wxRect area = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
    wxPoint at = frame.GetPosition();
    // GetRight is the last pixel inside, hence the + 1. In an area 1920 wide starting at 0, a
    // frame 1000 wide at 1200 moves to 920. One 2000 wide would get -80, and the outer max puts it
    // at 0.
    at.x = std::max(area.x, std::min(at.x, area.GetRight() + 1 - size.x));
    at.y = std::max(area.y, std::min(at.y, area.GetBottom() + 1 - size.y));
    return {at, size};
}

} // namespace

/// Where a unit's plug-in comes from, as the connection manager or the
/// session knows it.
struct JOXSAManager::UnitInfo {
    IPluginManagerBase::EditorRequest request;
    bool connected = false; // known to the connection manager
};

// Asks the connection manager first and falls back to the session. False means that neither knows
// the unit; true with connected false means that only the session does.
bool JOXSAManager::unitInfo(std::uint32_t id, UnitInfo& info)
{
    info.request.id = id;
    std::shared_ptr<ConnectionEntry> entry;
    if (connections_ != nullptr && connections_->getConnectionEntry(entry, id) && entry) {
        info.request.hwType = entry->getHWType();
        info.request.vendorId = entry->getVendorId();
        info.request.slot = entry->getSlot();
        info.request.hwVersion = entry->getHWVersion();
        // Stands for the whole unit; showPluginForDevice replaces it when the unit is in dual
        // mono.
        info.request.channel = VirtualChannel::All;
        info.connected = true;
        return true;
    }
    // Reset explicitly because a caller may pass the same struct twice, as DetachWindow does.
    info.connected = false;
    return session_.getDeviceInfo(static_cast<std::int32_t>(id), &info.request.channel, &info.request.vendorId,
                                  &info.request.slot, &info.request.hwType, &info.request.hwVersion);
}

// Scale -----------------------------------------------------------------------

float JOXSAManager::hostScale(wxWindow* window) const
{
    // The given window decides, then the plug-in panel, then the main window. With none of them,
    // or a factor of 0 or less, the scale is 1.
    wxWindow* source = window != nullptr ? window : (pluginHost_ != nullptr ? pluginHost_ : parentWindow_);
    const double scale = source != nullptr ? source->GetDPIScaleFactor() : 1.0;
    return scale > 0 ? static_cast<float>(scale) : 1.0f;
}

void JOXSAManager::setHostWindows(wxWindow* pluginHost, wxWindow* manageHost)
{
    // The frame hands the same panels again each time the page opens: one
    // DPI handler per panel.
    const bool newHost = pluginHost != pluginHost_;
    // The comparison above has to come before this line, which overwrites the old pointer.
    pluginHost_ = pluginHost;
    manageHost_ = manageHost;
    if (pluginHost_ == nullptr)
        return;
    if (newHost)
        pluginHost_->Bind(wxEVT_DPI_CHANGED, [this](wxDPIChangedEvent& event) {
            // Skipped so that the event also reaches the other handlers for a DPI change.
            event.Skip();
            // The new scale is applied before fitting, because fitPluginView asks the editor for
            // its size and that size may depend on the scale.
            scaleFactor_ = hostScale(nullptr);
            applyScaleFactor();
            fitPluginView();
        });
    scaleFactor_ = hostScale(nullptr);
    plugins_.setEditorScale(scaleFactor_);
}

// Only hands the scale over; unlike applyScaleFactor, it doesn't refresh the open editor.
void JOXSAManager::updateScaleFactor(wxWindow* window, void*)
{
    scaleFactor_ = hostScale(window);
    plugins_.setEditorScale(scaleFactor_);
}

void JOXSAManager::applyScaleFactor()
{
    plugins_.setEditorScale(scaleFactor_);
    plugins_.refreshEditor();
}

void JOXSAManager::refreshPluginView()
{
    if (manageWindow_ != nullptr)
        manageWindow_->refreshGUI(false);
    applyScaleFactor();
    fitPluginView();
}

// The editor over the manage window -----------------------------------------

void JOXSAManager::fitPluginView()
{
    double width = 0, height = 0;
    // Without an open session, a visible panel and an editor that can tell its size, the frame is
    // left alone.
    if (!sessionOpen_ || pluginHost_ == nullptr || !pluginHost_->IsShown() || !plugins_.getEditorSize(width, height))
        return;
    fitFrameToPlugin(static_cast<int>(width), static_cast<int>(height));
    // The hole copies the panel's rectangle, so it is cut after the panel has been placed.
    updateWindowRegion();
}

// Sizes the frame around the editor and then places the panel in it. The frame is the panel's
// grandparent, or the main window if there is no grandparent.
void JOXSAManager::fitFrameToPlugin(int width, int height)
{
    if (!sessionOpen_ || pluginHost_ == nullptr || width <= 0 || height <= 0)
        return;
    wxWindow* parent = pluginHost_->GetParent();
    wxWindow* frame = parent != nullptr && parent->GetParent() != nullptr ? parent->GetParent() : parentWindow_;
    if (frame == nullptr)
        return;
    // What the frame adds around its client area. It is included because SetMinSize and SetSize
    // take the outer size.
    const wxSize decorations = frame->GetSize() - frame->GetClientSize();
    pluginHost_->SetMinSize(wxSize(width, height));
    const int gap = frame->FromDIP(minimumGap);
    // With decorations of 4, a left margin of 100, a gap of 10 and an editor 600 wide, this gives
    // 4 + 100 + 20 + 600 = 724, or the minimum width if that is larger.
    const int neededWidth = std::max(decorations.x + frame->FromDIP(marginLeft) + 2 * gap + width,
                                     frame->FromDIP(fitMinimumWidth));
    const int neededHeight =
        std::max(decorations.y + frame->FromDIP(marginTop) + frame->FromDIP(marginBottom) + 2 * gap + height,
                 frame->FromDIP(fitMinimumHeight));
    // The size needed is also the minimum, so the user can't shrink the frame below what the
    // editor takes.
    frame->SetMinSize(wxSize(neededWidth, neededHeight));
    frame->SetSize(keptOnScreen(*frame, wxSize(neededWidth, neededHeight)));
    // Comes after the resize because the placing reads the parent's client size.
    placePluginHost(width, height);
}

// Centres the panel in the area right of the left margin and between the top and bottom margins.
// The caller must have checked that pluginHost_ isn't null.
void JOXSAManager::placePluginHost(int width, int height)
{
    wxWindow* parent = pluginHost_->GetParent();
    if (parent == nullptr)
        return;
    wxWindow* frame = parent->GetParent() != nullptr ? parent->GetParent() : parentWindow_;
    const int left = frame->FromDIP(marginLeft), top = frame->FromDIP(marginTop);
    const int bottom = frame->FromDIP(marginBottom), gap = frame->FromDIP(minimumGap);
    const wxSize client = parent->GetClientSize();
    // With a client width of 1000, a left margin of 100, a gap of 10 and a width of 600, x is 100
    // + 150 = 250. At a width of 890 half the rest is only 5, so the gap wins and x is 110.
    const int x = left + std::max(gap, (client.x - left - width) / 2);
    // An editor too tall for the area keeps its gap at the top and runs into the bottom margin.
    int y = top + std::max(gap, (client.y - bottom - top - height) / 2);
    if (y + height > client.y - bottom)
        y = std::max(top + gap, client.y - bottom - height);
    pluginHost_->SetSize(x, y, width, height);
}

// Places the panel again at its present size, without changing the frame.
void JOXSAManager::layoutPluginArea()
{
    if (pluginHost_ == nullptr || !pluginHost_->IsShown())
        return;
    const wxSize size = pluginHost_->GetSize();
    if (size.x > 0 && size.y > 0)
        placePluginHost(size.x, size.y);
}

// Makes the manage window's shape match the panel: whole while the panel is hidden, with a hole
// where it is shown. It does nothing until both panels and the manage window's handle exist.
void JOXSAManager::updateWindowRegion()
{
    if (manageHost_ == nullptr || pluginHost_ == nullptr || manageWindow_ == nullptr)
        return;
    const auto xid = reinterpret_cast<std::uintptr_t>(manageWindow_->getHWND());
    if (xid == 0)
        return;
    if (!pluginHost_->IsShown()) {
        (void)X11::clearShape(xid);
        // Zero means that no hole is cut, which settleWorkspaceView checks once the panel is shown
        // again.
        holeWindow_ = 0;
        return;
    }
    const wxSize client = manageHost_->GetClientSize();
    const wxRect hole = pluginHost_->GetRect();
    // Recorded only if the cut worked; after a failure the value may still be 0, and then
    // settleWorkspaceView tries again.
    if (X11::cutHole(xid, client.x, client.y, {hole.x, hole.y, hole.width, hole.height}))
        holeWindow_ = xid;
}

// Finishes what could not be done when the session opened: finds the manage window, shows the
// pending selection and cuts a missing hole.
void JOXSAManager::settleWorkspaceView()
{
    if (manageWindow_ == nullptr && manageWindowLookup_) {
        manageWindow_ = manageWindowLookup_();
        // Units detached before the manage window existed have no header strip yet; this creates
        // them.
        if (manageWindow_ != nullptr)
            refreshDetachedWindows();
    }
    // Most ticks have nothing to settle: only cheap checks run then.
    const bool holeMissing = pluginHost_ != nullptr && pluginHost_->IsShown() && holeWindow_ == 0;
    if (manageWindow_ == nullptr || pluginHost_ == nullptr || (!selectionPending_ && !holeMissing) ||
        manageWindow_->getHWND() == nullptr)
        return;
    // The selection needs a manage panel that is on screen and a native handle for the editor's
    // parent.
    const bool panelsReady = manageHost_ != nullptr && manageHost_->IsShownOnScreen() &&
                             X11::handleOf(pluginHost_) != nullptr;
    if (selectionPending_ && sessionOpen_ && panelsReady) {
        // Cleared before the selection is made, and also when the unit is detached and there is
        // nothing to show, so this runs only once.
        selectionPending_ = false;
        if (selectedId_ != noDevice && !isDetached(selectedId_)) {
            manageWindow_->setSelectedDeviceId(static_cast<int>(selectedId_));
            selectWholeDevice(selectedId_);
        }
    }
    // Checked again because the selection above may already have cut the hole.
    if (pluginHost_->IsShown() && holeWindow_ == 0)
        updateWindowRegion();
}

void JOXSAManager::showPluginHost(bool show)
{
    if (pluginHost_ == nullptr)
        return;
    // Nothing to show without an editor: an empty panel would only cut its
    // own hole into the manage window.
    show = show && plugins_.currentEditor() != nullptr;
    pluginHost_->Show(show);
    if (show)
        pluginHost_->Raise();
    // Needed for hiding as well, since the hole has to be closed then.
    updateWindowRegion();
}

// Puts a unit's editor into the panel: find the unit, set the scale, load, fit the frame, show. A
// missing panel or handle only logs and returns, while an unknown unit hides the panel.
void JOXSAManager::showPluginForDevice(std::uint32_t id, std::uint8_t channel)
{
    if (!sessionOpen_) {
        hidePluginHost();
        return;
    }
    if (pluginHost_ == nullptr) {
        JOX_LOG(LogLevel::Warning, "showPluginForDevice: _slintPluginHost is NULL");
        return;
    }
    UnitInfo info;
    void* parent = X11::handleOf(pluginHost_);
    if (parent == nullptr) {
        JOX_LOG(LogLevel::Warning, "showPluginForDevice: hwnd is NULL");
        return;
    }
    if (!unitInfo(id, info)) {
        showPluginHost(false);
        return;
    }
    // Only a unit in dual mono has an editor for one channel; others keep the channel from
    // unitInfo.
    if (plugins_.isDualMono(id))
        info.request.channel = channel;
    info.request.parent = parent;
    info.request.frame = embeddedFrame_;
    scaleFactor_ = hostScale(nullptr);
    // Set before loading, so that the editor is created at the right scale.
    plugins_.setEditorScale(scaleFactor_);
    double width = 0, height = 0;
    const bool loaded = plugins_.showEditor(info.request, width, height);
    // The pending selection is now on screen, so settleWorkspaceView needn't repeat it.
    if (loaded && id == selectedId_)
        selectionPending_ = false;
    if (loaded) {
        // Applying the scale may change the size, so the values from showEditor are replaced by a
        // fresh query before the frame is fitted.
        applyScaleFactor();
        (void)plugins_.getEditorSize(width, height);
        if (static_cast<int>(width) > 0 && static_cast<int>(height) > 0)
            fitFrameToPlugin(static_cast<int>(width), static_cast<int>(height));
    }
    // A failed load hides the panel and thereby closes the hole.
    showPluginHost(loaded);
}

// Detached windows ------------------------------------------------------------

void JOXSAManager::DetachWindow(std::uint32_t id)
{
    // Moves a unit from the panel into its own window. The embedded editor is closed first; if
    // detaching fails, selectWholeDevice selects the unit again in the manage window.
    if (isDetached(id) || pluginHost_ == nullptr)
        return;
    plugins_.closeEditor();
    showPluginHost(false);
    UnitInfo info;
    const bool known = unitInfo(id, info) && info.connected;
    // When known is false, the second call fills info for a unit that only the session knows; such
    // a unit may be detached too.
    const bool inSession = known || unitInfo(id, info);
    const std::string product = known ? JOXConfigManager::getUnitName(info.request.vendorId, info.request.hwType,
                                                                      false, true)
                                      : "Lorvenix";
    const std::string title = known ? "Vexo HOST " + product + " " + std::to_string(id) : "Vexo HOST";
    if (!inSession || !detached_.detach(info.request, title)) {
        selectWholeDevice(id);
        return;
    }
    // Comes after detach, because the strip is built inside the frame that detach made.
    createHeader(id, info, known);
    if (parentWindow_ != nullptr)
        if (auto* window = detached_.window(id); window != nullptr && window->frame() != nullptr)
            window->frame()->Move(parentWindow_->GetScreenPosition() + wxPoint(detachedOffsetX, 0));
    if (manageWindow_ != nullptr)
        manageWindow_->refreshGUI(true);
}

// Does nothing if the unit already has a strip or the manage window isn't there yet, so it can be
// called repeatedly, as refreshDetachedWindows does.
void JOXSAManager::createHeader(std::uint32_t id, const UnitInfo& info, bool known)
{
    const DetachedPluginWindow* window = detached_.window(id);
    if (manageWindow_ == nullptr || window == nullptr || window->frame() == nullptr || headers_.count(id) != 0)
        return;
    // A hardware type of 0 counts as unknown; the strip then gets the fixed name and the light
    // look.
    const bool sessionKnown = !known && info.request.hwType != 0;
    const std::string product = known || sessionKnown ? JOXConfigManager::getUnitName(info.request.vendorId,
                                                                                      info.request.hwType, false, true)
                                                      : "Lorvenix";
    const bool dark = (known || sessionKnown) && isDarkPluginType(info.request.hwType);
    const int width = window->frame()->GetClientSize().x;
    const auto header = manageWindow_->createDetachedHeaderView(X11::handleOf(window->frame()), width, headerHeight,
                                                               product, statusText(id, known), dark);
    if (!header)
        return;
    // Only the adapter is kept; destroyHeader builds the handle from it again.
    headers_[id] = header.adapter;
    manageWindow_->refreshDetachedHeaderView(header);
}

void JOXSAManager::destroyHeader(std::uint32_t id)
{
    const auto it = headers_.find(id);
    if (it == headers_.end())
        return;
    // Without a manage window there is nobody to destroy the view, but the entry is still removed.
    if (manageWindow_ != nullptr)
        manageWindow_->destroyDetachedHeaderView(Header{it->second});
    headers_.erase(it);
}

void JOXSAManager::refreshDetachedWindows()
{
    if (manageWindow_ == nullptr)
        return;
    for (const std::uint32_t id : detached_.ids()) {
        UnitInfo info;
        const bool known = unitInfo(id, info) && info.connected;
        createHeader(id, info, known);
    }
}

// Detaches the unit the usual way and then applies the stored place and size. The result says
// whether the unit is detached, not whether the geometry was applied.
bool JOXSAManager::restoreDetachedWindow(std::uint32_t id, int x, int y, int width, int height)
{
    DetachWindow(id);
    if (!isDetached(id))
        return false;
    // Filled anew because the info in DetachWindow is local to it.
    UnitInfo info;
    (void)unitInfo(id, info);
    (void)detached_.restore(info.request, std::string(), x, y, width, height);
    return true;
}

void JOXSAManager::closeDetachedWindow(std::uint32_t id)
{
    if (!isDetached(id))
        return;
    // The strip goes before the frame that holds it.
    destroyHeader(id);
    detached_.close(id);
    // Back in the manage window only if it is still the selected unit; others are just closed.
    if (id == selectedId_)
        selectWholeDevice(id);
}

void JOXSAManager::focusDetachedWindow(std::uint32_t id)
{
    detached_.focus(id);
}

void JOXSAManager::closeAllDetachedWindows()
{
    // Left off on return: the caller has to switch it on again, as loadSession does at its end.
    periodicEnabled_ = false;
    for (const std::uint32_t id : detached_.ids())
        destroyHeader(id);
    detached_.closeAll();
    if (pluginHost_ != nullptr)
        showPluginHost(false);
}

bool JOXSAManager::getDetachedWindowRect(std::uint32_t id, int& x, int& y, int& width, int& height)
{
    return detached_.geometry(id, x, y, width, height);
}

} // namespace JOX
