#pragma once

#include <frame_view/ijox_display_manager.h>
#include <frame_view/ijox_gui_control.h>
#include <frame_view/ijox_gui_window.h>
#include <frame_view/ijox_unit_status_view.h>
#include <frame_view/ijox_meter_listener.h>
#include <frame_view/ijox_panel_view.h>
#include <frame_view/iplugin_notif_listener.h>

#include <slint/property_store.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

union _XEvent;

#ifndef FRAME_VIEW_EXPORT
#define FRAME_VIEW_EXPORT __attribute__((visibility("default")))
#endif

/// A plug-in editor window: an X11 child window of the host's parent window,
/// drawn with cairo and pango on an Xlib surface (a plug-in must not bring a
/// widget toolkit into its host) as the front panel its product gives it
/// (`JOX::IJOXPanelView`), from its property store. Mouse input on the panel's items goes out through the
/// same callbacks as the store's input. The store holds what
/// the window shows and is where its input arrives; tests drive it the way
/// the window's own input would.
///
/// Properties the window shows (set by the plug-in through the interfaces):
/// "width", "height" (int px), "scale", "display-scale" (float), "mono"
/// (bool), "window-type" (int), "min-width", "min-height" (int),
/// "resize-from-screen-anchor" (bool), "control.<channel>.<control>" (float
/// 0..1) with ".text" (text) and ".editing" (bool),
/// "band.<channel>.<band>.<kind>" (float 0..1), "meter.<meter id>.<entry>"
/// (float 0..1), "clip.<meter id>.<entry>" (float, 1 while the clip
/// indicator is lit, else 0), "curve.<channel>" (int, points held), "notification.id"
/// (int, the last one), "key.text" (text) and "key.pressed" (bool), "open"
/// (bool), "unit.connected" (bool), "unit.name" (text), "unit.id" (int,
/// -1: no unit paired).
///
/// Input callbacks (what the user did; ints, floats and bools as in the
/// listener interfaces): "control-moved"(channel, control, delta, with-edit),
/// "control-changed"(channel, control, value), "control-edit"(channel,
/// control, editing) -> bool, "band-moved"(channel, band, kind, delta,
/// with-edit), "band-changed"(channel, band, kind, value) -> bool,
/// "band-edit"(channel, band, kind, editing) -> bool,
/// "size-requested"(width, height), "scale-requested"(scale),
/// "text-edit"(active), "numeric-edit"(active). They do nothing while the
/// window is not open.
///
/// Threads: see `JOX::IJOXGUIWindow`; `postMessage` from any thread. The
/// operations also take the view's own lock, so a timer thread calling in
/// (before a host loop is installed) does not race the UI thread.
/// A rectangle in window pixels.
struct FRAME_VIEW_EXPORT PanelBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

/// One item of the front panel as last drawn: its name, the text a user
/// reads on it, its kind and its rectangle in window pixels.
struct FRAME_VIEW_EXPORT PanelItemInfo {
    std::string name;
    std::string text;
    /// "header" (first; its text is the unit line and the connection),
    /// "knob", "stepped", "switch", "selector", "stepper" (a compact
    /// selector), "meter".
    std::string kind;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    /// Whether the plug-in gave the item a value (only those are drawn).
    bool present = false;
    /// Whether it showed every text whole in its box and its control had
    /// the room its face needs (the header: also every section's title).
    bool fits = true;
    /// The property its value lives in ("control.3.22"; empty: the header).
    std::string key;
    /// The option names of a switch or selector, in value order.
    std::vector<std::string> choices;
    /// Where a click picks each option of a selector, in option order; a
    /// stepper's two halves (the option before, the one after).
    std::vector<PanelBox> options;
};

class FRAME_VIEW_EXPORT AppView : public JOX::IJOXGUIWindow,
                                  public JOX::IJOXGUIControl,
                                  public JOX::IJOXGUIPEQControl,
                                  public JOX::IPluginNotifListener,
                                  public JOX::IJOXMeterListener,
                                  public JOX::IJOXDisplayManager,
                                  public JOX::IJOXUnitStatusView,
                                  public JOX::IJOXPanelView,
                                  public std::enable_shared_from_this<AppView> {
public:
    /// Sets up the UI platform of this process: opens the X11 display
    /// ($DISPLAY). Throws std::runtime_error when it cannot be opened.
    /// Calling it again while set up changes nothing. UI thread.
    static void initializeSlint();
    /// Tears the platform down (closes the display); harmless when not set up.
    static void unregisterSlintPlatform();

    /// Posts `message` to the window whose native handle is `window`: the
    /// Linux form of posting a window message. Only `TimerMessage` is known:
    /// the window refreshes its meters once when it next handles its events
    /// (ticks that arrive meanwhile are merged). False for an unknown or
    /// closed window or another message. Any thread; never blocks.
    static bool postMessage(void* window, unsigned message);

    /// A new window object, not yet opened.
    static std::shared_ptr<AppView> create();
    /// The open window (made by `create`) whose native handle is `window`;
    /// null when none. For tools and tests that only see the handle.
    static std::shared_ptr<AppView> findOpen(unsigned long window);

    AppView();
    /// Closes the window when still open.
    ~AppView() override;
    AppView(const AppView&) = delete;
    AppView& operator=(const AppView&) = delete;

    slint::PropertyStore& properties() { return store_; }

    /// The meter refresh interval that `getRefreshGUITimerFreq` answers
    /// (25 ms unless set; 0: no meter refresh).
    void setRefreshGUITimerFreq(unsigned ms);
    bool isOpen() const;
    /// The X11 window id (0 when not open).
    unsigned long windowId() const;
    /// Counts of full and partial redraws asked for, meter refreshes and
    /// paints done.
    unsigned refreshCount() const;
    unsigned meterRefreshCount() const;
    unsigned paintCount() const;
    /// The panel's items as last painted (empty before the first paint).
    std::vector<PanelItemInfo> drawnItems() const;
    /// How many items the last paint drew (all of them on a full one).
    unsigned lastPaintedItems() const;
    /// Writes the panel as last painted to a PNG file; false when nothing
    /// was painted yet or the file cannot be written.
    bool savePicture(const std::string& path) const;
    /// What the header shows about the unit the plug-in is paired with;
    /// `unitId` < 0: none.
    void setUnitStatus(bool connected, const std::string& unitName, int unitId) override;
    /// The front panel to draw from now on (JOX::IJOXPanelView).
    void setPanelLayout(const frame_view::PanelLayout& layout) override;

    // JOX::IJOXGUIWindow
    void registerLogManager(JOX::IJOXWindowLog* log) override;
    void setEventLoop(JOX::IJOXEventLoop* loop) override;
    bool initializeAppWindow(void* parent, int type, bool mono, float width, float height, float scale) override;
    void registerWindowSupervisor(JOX::IJOXGUIWindowSupervisor* supervisor) override;
    void registerCustomKeyHandler(JOX::IJOXCustomKeyHandler* handler) override;
    void registerMeterUpdater(JOX::IGUIMeterUpdater* updater) override;
    std::shared_ptr<JOX::IJOXGUIControl> getGUIController() override;
    std::shared_ptr<JOX::IJOXGUIPEQControl> getPEQController() override;
    std::shared_ptr<JOX::IPluginNotifListener> getGUINotifListener() override;
    std::shared_ptr<JOX::IJOXMeterListener> getMeterListener() override;
    std::shared_ptr<JOX::IJOXDisplayManager> getDisplayManager() override;
    void setGeometry(int x, int y, int width, int height) override;
    void resizeWindow(int width, int height) override;
    bool validWindowSize(int width, int height) override;
    void setMinSize(int width, int height) override;
    void getMinSize(int& width, int& height) override;
    void setScaleFactor(float scale) override;
    void applyDisplayScaleFactor(float scale) override;
    void setResizeFromScreenAnchor(bool screenAnchor) override;
    void refreshGUI(bool full) override;
    void refreshGUITimer() override;
    unsigned getRefreshGUITimerFreq() override;
    void* getHWND() override;
    void handleKeyEvent(const std::string& text, bool pressed) override;
    void processEvents() override;
    void destroyWindow() override;

    // JOX::IJOXGUIControl
    void registerMouseEventListener(JOX::IJOXMouseEventListener* listener) override;
    void registerControlListener(JOX::IJOXGUIControlListener* listener) override;
    void registerParamConverter(JOX::IJOXGUIParamConverter* converter) override;
    void registerDisplayDecorator(JOX::IJOXGUIParamDisplayDecorator* decorator) override;
    void setControlValue(std::uint32_t channel, std::uint32_t control, float normalized,
                         const std::string& text) override;
    void setControlEditState(std::uint32_t channel, std::uint32_t control, bool editing) override;

    // JOX::IJOXGUIPEQControl
    void registerEQControlListener(JOX::IJOXEQControlListener* listener) override;
    void registerEQMouseEventListener(JOX::IJOXEQMouseEventListener* listener) override;
    void registerEQParamConverter(JOX::IJOXEQParamConverter* converter) override;
    void registerEQDisplayDecorator(JOX::IJOXEQParamDisplayDecorator* decorator) override;
    void setBandValue(std::uint32_t channel, std::uint32_t band, std::uint32_t kind, float normalized) override;

    // JOX::IPluginNotifListener, JOX::IJOXMeterListener, JOX::IJOXDisplayManager
    void onNotification(std::uint32_t id, JOX::INotification* notification) override;
    void setMeterValue(std::uint32_t index, std::uint32_t meterId, float value) override;
    void setClipState(std::uint32_t index, std::uint32_t meterId, bool clipping) override;
    void setCurve(std::uint32_t channel, std::vector<float> points) override;

private:
    struct Native;
    struct Panel;
    void installInputCallbacks();
    void handlePending();
    void handleEvent(const union _XEvent& event);
    void paint();
    bool preparePanel();
    void paintFull();
    unsigned paintDamaged();
    void uploadAll();
    int itemAt(double x, double y) const;
    void onPress(int x, int y, unsigned button, unsigned state, unsigned long time);
    void onMotion(int x, int y, unsigned state);
    void onRelease(unsigned button);
    void onWheel(int item, int direction, bool fine);
    void onKey(unsigned long keysym, unsigned state);
    /// A press or release of Ctrl or Super, for the custom key handler.
    /// False for any other key.
    bool onModifierKey(unsigned long keysym, bool pressed);
    void handleKeyText(const std::string& text, bool pressed);
    void keyAction(int action, bool fine);
    int keyTarget() const;
    void fineStepItem(int item, int direction);
    float fineTarget(int item, int direction) const;
    bool valueText(int item, float value, std::string& text) const;
    float snappedToText(int item, float value) const;
    float storedValue(int item) const;
    void moveOption(int item, int by);
    void editTo(int item, float value);
    void editItem(int item, bool editing);
    void stepItem(int item, int direction, bool withEdit);
    void pressItem(int item, double x, double y);
    void setItemValue(int item, float value);
    void resetItem(int item);
    void setHovered(int item);
    void log(const std::string& text, int line);
    /// Stores a listener pointer under the view's lock.
    template <class T>
    void keep(T*& slot, T* value);

    mutable std::recursive_mutex lock_;
    slint::PropertyStore store_;
    std::unique_ptr<Native> native_;
    std::unique_ptr<Panel> panel_;
    JOX::IJOXWindowLog* log_ = nullptr;
    JOX::IJOXEventLoop* loop_ = nullptr;
    JOX::IJOXGUIWindowSupervisor* supervisor_ = nullptr;
    JOX::IJOXCustomKeyHandler* keyHandler_ = nullptr;
    JOX::IGUIMeterUpdater* meterUpdater_ = nullptr;
    JOX::IJOXMouseEventListener* mouseListener_ = nullptr;
    JOX::IJOXGUIControlListener* controlListener_ = nullptr;
    JOX::IJOXGUIParamConverter* paramConverter_ = nullptr;
    JOX::IJOXGUIParamDisplayDecorator* displayDecorator_ = nullptr;
    JOX::IJOXEQControlListener* eqListener_ = nullptr;
    JOX::IJOXEQMouseEventListener* eqMouseListener_ = nullptr;
    JOX::IJOXEQParamConverter* eqConverter_ = nullptr;
    JOX::IJOXEQParamDisplayDecorator* eqDecorator_ = nullptr;
    std::map<std::uint32_t, std::vector<float>> curves_;
    unsigned meterFreq_ = 25;
    int minWidth_ = 0;
    int minHeight_ = 0;
    unsigned refreshCount_ = 0;
    unsigned meterRefreshCount_ = 0;
    unsigned paintCount_ = 0;
    std::uint64_t paintedRevision_ = ~std::uint64_t{0};
};

/// Hands out the editor windows, one per editor opening.
class FRAME_VIEW_EXPORT AppViewFactory {
public:
    /// A new window, not yet opened.
    static std::shared_ptr<JOX::IJOXGUIWindow> get();
};
