#pragma once

namespace JOX {

/// The window's calls into its editor, on the window's UI thread.
class IJOXGUIWindowSupervisor {
public:
    virtual ~IJOXGUIWindowSupervisor() = default;
    /// The user (or the layout) asks for a new window size, in pixels.
    virtual void requestGeometryChange(int width, int height) = 0;
    /// Records a size without asking the host for it.
    virtual void updateSizeJOX(int width, int height) = 0;
    /// A text field started (true) or ended (false) editing.
    virtual void textEditNotification(bool active) = 0;
    /// A numeric field started or ended editing.
    virtual void numericEditNotification(bool active) = 0;
    /// The user picked another GUI scale (1.0 = 100 %).
    virtual void requestScaleChange(float scale) = 0;
    virtual float getScaleFactor() = 0;
};

} // namespace JOX
