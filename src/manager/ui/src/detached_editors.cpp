/*
 * Keeps a separate window for each detached unit, keyed by its id, with the unit's plugin editor
 * inside. detach creates the window, the overlay and the frame, loads the editor through plugins_
 * and stores the entry last; close takes it all down again. Sizes travel both ways: the editor
 * asks for one through the frame and fit, while a resized window reaches the editor through
 * onWindowResized. The window's close handler only reports the id through onCloseRequest_; the
 * entry itself goes with close or closeAll.
 */
#include <manager_ui/detached_editors.h>

#include <host/plugin_provider.h>

#include <core/logger/log.h>

#include <wx/frame.h>

namespace JOX {

namespace {

constexpr int initialWidth = 800;
constexpr int initialEditorHeight = 600;

} // namespace

struct DetachedEditors::Entry {
    DetachedPluginWindow window;
    PluginOverlayWindow overlay;
    // Reference counted, so destroyEntry gives it up with release() and it must not be deleted
    // directly.
    PluginWindowFrame* frame = nullptr;
};

DetachedEditors::DetachedEditors(VST3PluginManager& plugins, Steinberg::Linux::IRunLoop* runLoop)
    : plugins_(plugins), runLoop_(runLoop)
{
}

DetachedEditors::~DetachedEditors()
{
    closeAll();
}

void DetachedEditors::setOnCloseRequest(std::function<void(std::uint32_t)> onCloseRequest)
{
    onCloseRequest_ = std::move(onCloseRequest);
}

void DetachedEditors::setOnResized(std::function<void(std::uint32_t, int)> onResized)
{
    onResized_ = std::move(onResized);
}

// Makes the window kExtraHeight taller than the editor and puts the overlay at kEditorTop. It runs
// for the size reported on loading and for later requests from the frame; false tells the caller
// that there is no window to resize.
bool DetachedEditors::fit(std::uint32_t id, Entry& entry, int editorWidth, int editorHeight)
{
    if (entry.window.frame() == nullptr)
        return false;
    entry.window.setClientSize(editorWidth, editorHeight + kExtraHeight);
    entry.overlay.setBounds(0, kEditorTop, editorWidth, editorHeight);
    if (onResized_)
        onResized_(id, editorWidth);
    return true;
}

bool DetachedEditors::detach(const IPluginManagerBase::EditorRequest& unit, const std::string& title)
{
    if (isDetached(unit.id))
        return true;
    plugins_.closeEditor();
    auto entry = std::make_unique<Entry>();
    // The overlay is created inside the window's frame, so it is tried only once the window
    // exists. On failure destroyEntry also copes with the frame still being null.
    if (!entry->window.create(initialWidth, initialEditorHeight + kExtraHeight, title.c_str()) ||
        !entry->overlay.create(entry->window.frame(), 0, kEditorTop, initialWidth, initialEditorHeight)) {
        destroyEntry(*entry);
        return false;
    }
    // The frame's callback may run during showEditor, before the entry is in entries_, so it uses
    // a pointer instead of a lookup. The entry is on the heap, so the pointer stays valid when the
    // unique_ptr moves into the map.
    Entry* raw = entry.get();
    const std::uint32_t unitId = unit.id;
    entry->frame =
        new PluginWindowFrame(runLoop_, [this, raw, unitId](int w, int h) { return fit(unitId, *raw, w, h); });
    IPluginManagerBase::EditorRequest request = unit;
    request.parent = entry->overlay.nativeParent();
    request.frame = entry->frame;
    double width = 0, height = 0;
    const bool loaded = plugins_.showEditor(request, width, height);
    // The editor belongs to this window now: showing another unit in the
    // manage window must not stop it.
    plugins_.forgetEditor();
    JOX_LOG(LogLevel::Info, "DetachedEditors::detach " << unit.id << " loaded=" << loaded << " pluginW=" << width
                                                       << " pluginH=" << height);
    // The sizes are cut to whole pixels before the test, so 0.5 counts as no size. If loading
    // fails or gives no size, the window keeps its initial 800 by 600 editor area, is still shown,
    // and detach returns true.
    if (loaded && static_cast<int>(width) > 0 && static_cast<int>(height) > 0)
        fit(unit.id, *entry, static_cast<int>(width), static_cast<int>(height));
    entry->overlay.show();
    const std::uint32_t id = unit.id;
    entry->window.setOnClose([this, id] {
        if (onCloseRequest_)
            onCloseRequest_(id);
    });
    // Looks the entry up by id, so a resize that comes before the entry is stored below has no
    // effect.
    entry->window.setOnResize([this, id](int w, int h) { onWindowResized(id, w, h); });
    entry->window.show();
    entries_[id] = std::move(entry);
    return true;
}

void DetachedEditors::onWindowResized(std::uint32_t id, int width, int height)
{
    const auto it = entries_.find(id);
    // A window no taller than kExtraHeight leaves no room for the editor, and the height passed on
    // would be zero or negative.
    if (it == entries_.end() || height <= kExtraHeight)
        return;
    const int editorHeight = height - kExtraHeight;
    it->second->overlay.setBounds(0, kEditorTop, width, editorHeight);
    if (onResized_)
        onResized_(id, width);
    // This window's own editor, not whichever one the manage window shows.
    Steinberg::Vst::PluginProvider* provider = plugins_.findFirstProvider(id);
    // An editor that does not report itself as resizable keeps its size; only the overlay around
    // it has changed.
    if (provider == nullptr || provider->view() == nullptr ||
        provider->view()->canResize() != Steinberg::kResultTrue)
        return;
    Steinberg::ViewRect rect{0, 0, width, editorHeight};
    // The plugin may adjust the rectangle here, and onSize then gets the adjusted one.
    provider->view()->checkSizeConstraint(&rect);
    provider->view()->onSize(&rect);
}

bool DetachedEditors::restore(const IPluginManagerBase::EditorRequest& unit, const std::string& title, int x, int y,
                              int width, int height)
{
    if (!detach(unit, title))
        return false;
    // at() cannot fail: detach returns true only if the entry was already there or has just been
    // stored.
    Entry& entry = *entries_.at(unit.id);
    entry.window.setClientSize(width, height);
    // Passes the size on directly instead of relying on a resize event. The height is that of the
    // client area, including kExtraHeight.
    onWindowResized(unit.id, width, height);
    entry.window.setPosition(x, y);
    return true;
}

void DetachedEditors::destroyEntry(Entry& entry)
{
    // Taken down in reverse order of creation: the overlay lies inside the window, and the frame's
    // callback refers to both.
    entry.overlay.destroy();
    entry.window.destroy();
    if (entry.frame != nullptr)
        entry.frame->release();
    entry.frame = nullptr;
}

void DetachedEditors::close(std::uint32_t id)
{
    const auto it = entries_.find(id);
    if (it == entries_.end())
        return;
    // The editor is stopped while the window it is embedded in still exists.
    plugins_.stopDeviceEditors(id);
    destroyEntry(*it->second);
    entries_.erase(it);
}

void DetachedEditors::showAll(bool shown)
{
    for (const std::uint32_t id : ids())
        if (const DetachedPluginWindow* detached = window(id); detached != nullptr && detached->frame() != nullptr)
            detached->frame()->Show(shown);
}

void DetachedEditors::closeAll()
{
    // close erases the entry and with it the iterator, so the first entry is fetched anew each
    // time.
    while (!entries_.empty())
        close(entries_.begin()->first);
}

bool DetachedEditors::isDetached(std::uint32_t id) const
{
    return entries_.count(id) != 0;
}

std::vector<std::uint32_t> DetachedEditors::ids() const
{
    std::vector<std::uint32_t> out;
    for (const auto& [id, entry] : entries_)
        out.push_back(id);
    return out;
}

void DetachedEditors::focus(std::uint32_t id)
{
    const auto it = entries_.find(id);
    if (it != entries_.end())
        it->second->window.bringToFront();
}

bool DetachedEditors::geometry(std::uint32_t id, int& x, int& y, int& width, int& height) const
{
    const auto it = entries_.find(id);
    return it != entries_.end() && it->second->window.getGeometry(x, y, width, height);
}

// The pointer is valid only until the entry is closed; an id that is not detached gives null.
const DetachedPluginWindow* DetachedEditors::window(std::uint32_t id) const
{
    const auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second->window;
}

const PluginOverlayWindow* DetachedEditors::overlay(std::uint32_t id) const
{
    const auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second->overlay;
}

} // namespace JOX
