#pragma once
// Editors shown in windows of their own, one per unit: each window holds an
// overlay below a 48-pixel header strip (4 pixels of gap) with the unit's
// editor in it, and a frame that fits the window to the editor. The manage
// page decides what closing a window means; this set only reports it.

#include <host/vst3_plugin_manager.h>

#include <manager_ui/plugin_window_frame.h>
#include <manager_ui/plugin_windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace JOX {

class DetachedEditors {
public:
    /// Space above the editor: the header strip and the gap below it.
    static constexpr int kEditorTop = 52;
    /// Client height = editor height + this (header, gap and 4 below).
    static constexpr int kExtraHeight = 56;

    /// `runLoop` is offered to the editors through their frames.
    DetachedEditors(VST3PluginManager& plugins, Steinberg::Linux::IRunLoop* runLoop);
    ~DetachedEditors();
    DetachedEditors(const DetachedEditors&) = delete;
    DetachedEditors& operator=(const DetachedEditors&) = delete;

    /// Called with the unit's id when the user asks to close its window.
    void setOnCloseRequest(std::function<void(std::uint32_t)> onCloseRequest);
    /// Called with the unit's id and the window's new client width after
    /// the window took a new size (the user's, or its editor's request), so
    /// that what lies over it can follow.
    void setOnResized(std::function<void(std::uint32_t, int)> onResized);

    /// Opens the unit's editor in a new window of its own (the editor shown
    /// in the manage window stops first). True when the unit is detached
    /// afterwards, also when it already was; false when no window could be
    /// made. A window whose editor did not open stays at 800 x 656.
    bool detach(const IPluginManagerBase::EditorRequest& unit, const std::string& title);
    /// Detaches the unit as a saved session had it: client area
    /// `width` x `height` at (x, y) on screen. False when it could not be
    /// detached.
    bool restore(const IPluginManagerBase::EditorRequest& unit, const std::string& title, int x, int y, int width,
                 int height);
    /// Stops the unit's editors and closes its window; nothing when it is not detached.
    void close(std::uint32_t id);
    void closeAll();
    /// Hides or shows every detached window (a question of the main frame
    /// must not sit under them).
    void showAll(bool shown);
    bool isDetached(std::uint32_t id) const;
    /// The detached units, ascending.
    std::vector<std::uint32_t> ids() const;
    /// Restores a minimized window and raises it.
    void focus(std::uint32_t id);
    /// Screen position of the window and size of its client area.
    bool geometry(std::uint32_t id, int& x, int& y, int& width, int& height) const;
    /// Window and overlay of a detached unit; null when it is not.
    const DetachedPluginWindow* window(std::uint32_t id) const;
    const PluginOverlayWindow* overlay(std::uint32_t id) const;

private:
    struct Entry;
    bool fit(std::uint32_t id, Entry& entry, int editorWidth, int editorHeight);
    void onWindowResized(std::uint32_t id, int width, int height);
    static void destroyEntry(Entry& entry);

    VST3PluginManager& plugins_;
    Steinberg::Linux::IRunLoop* runLoop_;
    std::function<void(std::uint32_t)> onCloseRequest_;
    std::function<void(std::uint32_t, int)> onResized_;
    std::map<std::uint32_t, std::unique_ptr<Entry>> entries_;
};

} // namespace JOX
