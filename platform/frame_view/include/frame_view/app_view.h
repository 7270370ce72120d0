#pragma once

#define FRAME_VIEW_EXPORT __attribute__((visibility("default")))

/// The views of the UI library. So far its platform entries only.
class FRAME_VIEW_EXPORT AppView {
public:
    /// Sets up the UI platform of this process: opens the X11 display
    /// ($DISPLAY). Throws std::runtime_error when it cannot be opened.
    /// Calling it again while set up changes nothing. UI thread.
    static void initializeSlint();
    /// Tears the platform down (closes the display); harmless when not set up.
    static void unregisterSlintPlatform();
};
