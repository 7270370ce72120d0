/*
 * Runs the life cycle of a plugin editor window: opens it in a parent window, drives it with two
 * timers, binds it to the controller and takes it down again. The window has to be set before
 * create, which loads the size from the parameters, opens the window, starts the timers and wires
 * the controller, or leaves that last step to finishControllerAttach when deferred. After
 * teardownAttachedView another create may follow, while destroy is final. sizeTable_ holds one
 * size for each combination of mono and classic, expressed at baseScale_; resize requests write to
 * it and scale requests compute new pixel sizes from it.
 */
#include <plugin_editor/default_slint_gui.h>

#include <plugin_editor/default_gui_editor.h>
#include <plugin_editor/ijox_control_proxy.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <frame_view/app_view.h>
#include <frame_view/ijox_gui_window.h>
#include <plugin_controller/iplugin_controller.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/param_conversions.h>
#include <timer/jox_timer.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <stdexcept>

namespace JOX {

namespace {

// Atomic because it is shared by every editor in the process; nextViewAttachSequence increments
// before returning, so the first number handed out is 1.
std::atomic<std::uint32_t> viewAttachSequence{0};

constexpr std::uint32_t ScaleParam = 133;
constexpr std::uint32_t DrawEQPlotParam = 139;
constexpr std::uint32_t UIModeParam = 142;

// Wraps the two int out-parameters as a pair of unsigned ids. The argument order is mono then
// classic, the reverse of minimumSize, and since both are bool a swap compiles silently.
std::pair<std::uint32_t, std::uint32_t> sizeIds(bool mono, bool classic)
{
    int w = 0;
    int h = 0;
    getGUISizeParamIds(w, h, mono, classic);
    return {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
}

// Returns false, leaving value untouched, when there is no container or it has no configuration
// for the id. Callers rely on this to keep their own starting value.
bool configuredDefault(IParamContainer* container, std::uint32_t id, double& value)
{
    if (container == nullptr)
        return false;
    DefaultParameterConfig d;
    if (!container->getParameterConfig(id, d))
        return false;
    value = d.getDefault();
    return true;
}

// Meter ticks of the posting path reach the window as its timer message,
// through the window's descriptor. One poster serves every editor.
void installMeterTickPoster()
{
    static std::once_flag once;
    // Runs once however many editors open. The lambda captures nothing, so the installed poster
    // does not depend on the lifetime of the editor that happened to install it.
    std::call_once(once, [] {
        JOXTimer::setTickPoster([](JOXTimer::NativeTarget target) {
            (void)AppView::postMessage(target, IJOXGUIWindow::TimerMessage);
        });
    });
}

} // namespace

// streamExpr is pasted in without parentheses so that its own << chain continues the log stream.
// It should start with a space, as it follows the sequence number directly.
#define VIEW_ATTACH_LOG(level, seq, streamExpr) JOX_LOG(level, "VIEW_ATTACH seq=" << (seq) << streamExpr)

// Each create, finishControllerAttach, teardownAttachedView and destroy call takes one number and
// puts it in its log lines, so that steps of different calls can be told apart.
std::uint32_t nextViewAttachSequence()
{
    return ++viewAttachSequence;
}

// Copies the shared pointer under the lock and refreshes outside it. The copy keeps the window
// alive for the whole refresh, and a concurrent setWindow does not have to wait for the refresh to
// end.
void MeterTimer::onTimer()
{
    std::shared_ptr<IJOXGUIWindow> window;
    {
        std::lock_guard<std::mutex> guard(lock_);
        window = window_;
    }
    if (window)
        window->refreshGUITimer();
}

void MeterTimer::setWindow(std::shared_ptr<IJOXGUIWindow> window)
{
    // Declared before the guard so that it is destroyed after the lock is released. If this was
    // the last reference, the old window's destructor then runs without lock_ held and may take
    // its time or call back in here.
    std::shared_ptr<IJOXGUIWindow> previous;
    std::lock_guard<std::mutex> guard(lock_);
    previous = std::exchange(window_, std::move(window));
}

// Messages are dropped while the owner has no controller, which is the case during a deferred
// create without one and again after destroy.
void DefaultSlintGUI::WindowLog::logInfo(std::string message, int line, std::string file)
{
    if (owner_.controller_ != nullptr)
        owner_.controller_->logInfo(std::move(message), line, std::move(file));
}

void DefaultSlintGUI::WindowLog::logTrace(std::string message, int line, std::string file)
{
    if (owner_.controller_ != nullptr)
        owner_.controller_->logTrace(std::move(message), line, std::move(file));
}

// Looks up the smallest editor size for a window type. Types other than 1 and 2 return false and
// leave width and height as they were. For example, type 2 with classic and mono reads
// table[1][1][1], which is 471 by 677.
bool DefaultSlintGUI::minimumSize(int windowType, bool classic, bool mono, int& width, int& height)
{
    struct Size {
        int w, h;
    };
    // [type - 1][classic][mono]
    static constexpr Size table[2][2][2] = {
        {{{874, 600}, {840, 600}}, {{806, 690}, {466, 730}}},
        {{{894, 700}, {894, 700}}, {{813, 636}, {471, 677}}},
    };
    if (windowType != 1 && windowType != 2)
        return false;
    const Size s = table[windowType - 1][classic ? 1 : 0][mono ? 1 : 0];
    width = s.w;
    height = s.h;
    return true;
}

DefaultSlintGUI::DefaultSlintGUI() = default;

// Timers stop first because their callbacks reach this object and the window, both of which are
// about to go. Unlike destroy, this neither calls the controller nor asks the window to close; it
// only drops the references.
DefaultSlintGUI::~DefaultSlintGUI()
{
    JOX_TRACE_SCOPE("JOX::DefaultSlintGUI::~DefaultSlintGUI", LogLevel::Info);
    stopTimers();
    meterTimerCallback_.releaseWindow();
    // A window that outlives this object must not log through it.
    if (slintWin_)
        slintWin_->registerLogManager(nullptr);
    guiEditor_.reset();
    proxy_.reset();
    slintWin_.reset();
}

// Stops each timer before freeing it. Calling this again, or when startup failed halfway, does
// nothing for a timer that is already null.
void DefaultSlintGUI::stopTimers()
{
    if (guiTimer_) {
        guiTimer_->stop();
        guiTimer_.reset();
    }
    if (meterTimer_) {
        meterTimer_->stop();
        meterTimer_.reset();
    }
}

// True only while a meter timer exists on the posting path, the one startTimers picks when the
// configured timer type is 0.
bool DefaultSlintGUI::meterTimerPosts() const
{
    return meterTimer_ != nullptr && meterTimer_->isMultimedia();
}

void DefaultSlintGUI::setSlintWindow(std::shared_ptr<IJOXGUIWindow> window)
{
    JOX_TRACE_SCOPE("JOX::DefaultSlintGUI::setSlintWindow", LogLevel::Info);
    // The window type is sampled here, so a later setProductWindowType affects only windows handed
    // over after it.
    slintWin_ = std::move(window);
    windowType_ = productWindowType();
}

namespace {
// Process-wide default read by each setSlintWindow. Relaxed order is enough because the number
// stands alone and publishes no other data.
std::atomic<int> productWindowTypeValue{DefaultSlintGUI::ProductWindowType};
}

void DefaultSlintGUI::setProductWindowType(int type)
{
    productWindowTypeValue.store(type, std::memory_order_relaxed);
}

int DefaultSlintGUI::productWindowType()
{
    return productWindowTypeValue.load(std::memory_order_relaxed);
}

void DefaultSlintGUI::setGUIUpdaterProxy(std::shared_ptr<IJOXControlProxy> proxy)
{
    JOX_TRACE_SCOPE("JOX::DefaultSlintGUI::setGUIUpdaterProxy", LogLevel::Info);
    proxy_ = std::move(proxy);
    // The proxy receives the layout as it is at this moment; it uses it to pick the parameters
    // that hold the window size.
    if (proxy_)
        proxy_->setMonoLayout(mono_);
}

// Makes this object the editor's host-edit listener and gives the window a non-owning pointer to
// the editor for meter updates. Set the window first: the meter updater is registered only if the
// window already exists, and setSlintWindow does not catch up on it.
void DefaultSlintGUI::setGUIEditor(std::shared_ptr<DefaultGUIEditor> editor)
{
    JOX_TRACE_SCOPE("JOX::DefaultSlintGUI::setGUIEditor", LogLevel::Info);
    guiEditor_ = std::move(editor);
    if (!guiEditor_)
        return;
    guiEditor_->setHostParamEditListener(this);
    meterUpdater_ = guiEditor_.get();
    if (slintWin_)
        slintWin_->registerMeterUpdater(meterUpdater_);
}

// Reads as 0 without a controller, which callers treat as "not set" for sizes and scale and as
// "off" for switches.
double DefaultSlintGUI::paramPlain(std::uint32_t id) const
{
    return controller_ != nullptr ? controller_->getParamPlain(id) : 0.0;
}

unsigned DefaultSlintGUI::uiMode() const
{
    const double mode = paramPlain(UIModeParam);
    return mode > 0 ? static_cast<unsigned>(mode) & 1u : 0u;
}

// Last resort when neither the parameters nor earlier state gave a size. Defaults are meant for
// defaultScale, so they are converted to the current one: 1000 at default scale 1.0 becomes 1500
// at 1.5. Unless both defaults are configured, a fixed 1200 by 700 is used without scaling.
void DefaultSlintGUI::useDefaultWindowSize(IParamContainer* container, double defaultScale)
{
    double defaultW = 0;
    double defaultH = 0;
    JOX_LOG(LogLevel::Error, "Size is not defined!!! - setting default values.");
    const auto [stdW, stdH] = sizeIds(mono_, false);
    if (configuredDefault(container, stdW, defaultW) && configuredDefault(container, stdH, defaultH)) {
        width_ = static_cast<float>(defaultW * currentScale_ / defaultScale);
        height_ = static_cast<float>(defaultH * currentScale_ / defaultScale);
        JOX_LOG(LogLevel::Info, "Fallback size from defaults - defaultX: "
                                    << defaultW << ", defaultY: " << defaultH << ", currentScale: "
                                    << currentScale_ << ", defaultScale: " << defaultScale
                                    << ", resultX: " << width_ << ", resultY: " << height_);
    } else {
        width_ = 1200;
        height_ = 700;
    }
    JOX_LOG(LogLevel::Error, "Size is not defined - setting values - x: " << width_ << ", y: " << height_
                                                                           << ", scalingFactor: "
                                                                           << currentScale_);
}

// Fills sizeTable_, indexed by mono and then classic, from the stored sizes. Where either
// dimension is 0, both are replaced by the scaled defaults so that width and height come from the
// same source; a dimension without a default keeps its stored value.
void DefaultSlintGUI::fillSizeTable(IParamContainer* container, double defaultScale)
{
    for (int layout = 0; layout < 2; ++layout)
        for (int mode = 0; mode < 2; ++mode) {
            const auto [eW, eH] = sizeIds(layout == 1, mode == 1);
            sizeTable_[layout][mode] = {static_cast<float>(paramPlain(eW)), static_cast<float>(paramPlain(eH))};
        }
    if (container != nullptr)
        for (int layout = 0; layout < 2; ++layout)
            for (int mode = 0; mode < 2; ++mode) {
                auto& entry = sizeTable_[layout][mode];
                if (entry.first != 0 && entry.second != 0)
                    continue;
                const auto [eW, eH] = sizeIds(layout == 1, mode == 1);
                double d = 0;
                if (configuredDefault(container, eW, d))
                    entry.first = static_cast<float>(d * currentScale_ / defaultScale);
                if (configuredDefault(container, eH, d))
                    entry.second = static_cast<float>(d * currentScale_ / defaultScale);
            }
}

// Settles width_, height_ and currentScale_ for the next window. Stored parameters win, values
// from an earlier load fill the gaps, and configured defaults come last. Without a controller
// nothing changes.
void DefaultSlintGUI::loadWindowSize()
{
    if (controller_ == nullptr)
        return;
    const bool classic = paramPlain(UIModeParam) != 0.0;
    IParamContainer* container = controller_->getParamContainer();
    double defaultScale = 1.0;
    // A configured scale of 0 is ignored because defaultScale is a divisor in every conversion
    // below.
    if (double configured = 0; configuredDefault(container, ScaleParam, configured) && configured != 0.0)
        defaultScale = configured;

    const auto [widthId, heightId] = sizeIds(mono_, classic);
    const double w = paramPlain(widthId);
    const double h = paramPlain(heightId);
    const double scale = paramPlain(ScaleParam);
    // Width and height are taken only as a pair, so a half-stored size never mixes with an older
    // one.
    if (w > 0 && h > 0) {
        width_ = static_cast<float>(w);
        height_ = static_cast<float>(h);
    }
    if (scale > 0)
        currentScale_ = static_cast<float>(scale);
    // The scale must not stay 0: it becomes baseScale_ at the end, and recordSize and
    // requestScaleChange divide by these two.
    if (currentScale_ == 0.0f) {
        currentScale_ = 1.0f;
        JOX_LOG(LogLevel::Error, "Strangely scale factor returned is 0 - let's ignore and set 1.");
    }
    double defaultW = 0;
    double defaultH = 0;
    // A fixed-size window has to match its default size at the current scale. With a default of
    // 1000 by 600 and a scale of 1.5 against 1.0, a stored 1200 by 900 is replaced by 1500 by 900.
    // The tolerance of one pixel absorbs the rounding down done in requestScaleChange.
    if (!resizable_ && width_ > 0 && height_ > 0 && configuredDefault(container, widthId, defaultW) &&
        configuredDefault(container, heightId, defaultH)) {
        const float adjustedX = static_cast<float>(defaultW * currentScale_ / defaultScale);
        const float adjustedY = static_cast<float>(defaultH * currentScale_ / defaultScale);
        if (std::fabs(width_ - adjustedX) > 1.0f || std::fabs(height_ - adjustedY) > 1.0f) {
            JOX_LOG(LogLevel::Info, "Adjusting non-resizable GUI size to current scale - oldX: "
                                        << width_ << ", oldY: " << height_ << ", adjustedX: " << adjustedX
                                        << ", adjustedY: " << adjustedY << ", currentScale: " << currentScale_
                                        << ", defaultScale: " << defaultScale);
            width_ = adjustedX;
            height_ = adjustedY;
        }
    }
    if (width_ == 0 || height_ == 0)
        useDefaultWindowSize(container, defaultScale);
    else
        JOX_LOG(LogLevel::Info, "Size already defined - x: " << width_ << ", y: " << height_);
    fillSizeTable(container, defaultScale);
    // Must follow fillSizeTable, which reads the raw parameters: the active entry has to hold the
    // size chosen above, which may be adjusted or a fallback.
    sizeTable_[mono_ ? 1 : 0][classic ? 1 : 0] = {width_, height_};
    // Writes the chosen size back so that the parameters of a fixed-size window agree with what is
    // opened.
    if (!resizable_ && container != nullptr) {
        (void)container->setPlainValue(widthId, width_);
        (void)container->setPlainValue(heightId, height_);
    }
    // From here on the table entries are sizes at this scale. Changing baseScale_ without
    // refilling the table would distort every later conversion.
    baseScale_ = currentScale_;
}

// Opens the window and attaches it. A deferred create shows the window without needing a
// controller and leaves the wiring to finishControllerAttach. Standard exceptions are logged and
// not passed on, so callers cannot learn of a failure from this call itself.
void DefaultSlintGUI::create(void* parent, bool deferred)
{
    const std::uint32_t seq = nextViewAttachSequence();
    JOX_TRACE_SCOPE("JOX::DefaultSlintGUI::create", LogLevel::Info);
    if (tornDown_) {
        VIEW_ATTACH_LOG(LogLevel::Info, seq, " create skipped: GUI permanently torn down");
        return;
    }
    VIEW_ATTACH_LOG(LogLevel::Info, seq,
                    " create begin attached=" << attached_ << " deferControllerAttach=" << deferred << " slintWin="
                                              << static_cast<const void*>(slintWin_.get())
                                              << " proxy=" << static_cast<const void*>(proxy_.get()));
    // A deferred create has no use for the controller until it is bound.
    if (!slintWin_ || (controller_ == nullptr && !deferred)) {
        VIEW_ATTACH_LOG(LogLevel::Error, seq, " SLINT Window or JOX Controller isn't initialized!");
        return;
    }
    // Registered before the window opens so that messages from its initialization already reach
    // the controller's log.
    slintWin_->registerLogManager(&windowLog_);
    try {
        openWindow(parent);
        startTimers();
        if (deferred) {
            // Shown at once; the controller's steps wait for the bind.
            slintWin_->setGeometry(0, 0, static_cast<int>(width_), static_cast<int>(height_));
            attached_ = true;
            controllerAttachPending_ = true;
            VIEW_ATTACH_LOG(LogLevel::Info, seq, " Slint GUI is ATTACHED (controller attach deferred)");
            return;
        }
        wireController(seq);
        VIEW_ATTACH_LOG(LogLevel::Info, seq, " Slint GUI is ATTACHED");
    } catch (const std::exception& e) {
        VIEW_ATTACH_LOG(LogLevel::Error, seq, " create exception: " << e.what());
    }
}

// Without a controller the size members are used as they stand. Throws when the window does not
// open, which makes create skip the timers and the attach.
void DefaultSlintGUI::openWindow(void* parent)
{
    if (controller_ != nullptr)
        loadWindowSize();
    JOX_LOG(LogLevel::Info, "Initializing window, pluginType: " << windowType_ << ", mono: " << mono_ << ", x: "
                                                                << width_ << ", y: " << height_
                                                                << ", scalling: " << currentScale_);
    slintWin_->setEventLoop(eventLoop_);
    // A window that did not open must not be reported as attached.
    if (!slintWin_->initializeAppWindow(parent, windowType_, mono_, width_, height_, currentScale_))
        throw std::runtime_error("the window could not be opened in the parent window");
    JOX_LOG(LogLevel::Info, "Initializing window - DONE.");
}

// Starts the GUI timer, which calls onTimer here, and the meter timer, which goes through
// meterTimerCallback_. Each has its own try block, so a failure of one does not prevent the other
// and leaves the window open.
void DefaultSlintGUI::startTimers()
{
    try {
        guiTimer_ = std::make_unique<JOXTimer>(this, 10, false);
    } catch (...) {
        guiTimer_.reset();
        JOX_LOG(LogLevel::Info, "UNKNOWN EXCEPTION during timer startup!");
    }
    try {
        const unsigned freq = slintWin_->getRefreshGUITimerFreq();
        // A frequency of 0 means that the window wants no meter timer.
        if (freq == 0)
            return;
        const int mode = ConfigReader::getInstance()->getInt(ConfigKeys::CoreTimerType, false, ConfigSource::User);
        // The callback gets its window before the timer exists, so even the first tick finds one.
        meterTimerCallback_.setWindow(slintWin_);
        if (mode != 0) {
            meterTimer_ = std::make_unique<JOXTimer>(&meterTimerCallback_, freq, false);
        } else {
            installMeterTickPoster();
            meterTimer_ = std::make_unique<JOXTimer>(&meterTimerCallback_, freq, true);
            // The tick posts only once it has a target.
            meterTimer_->setHWND(slintWin_->getHWND());
        }
    } catch (...) {
        // Reached with a live timer when it was built but giving it its target threw; it is
        // stopped before it is freed.
        if (meterTimer_)
            meterTimer_->stop();
        meterTimer_.reset();
        JOX_LOG(LogLevel::Info, "UNKNOWN EXCEPTION during timer startup!");
    }
}

// Connects proxy, editor and controller to the open window. Needs both slintWin_ and controller_,
// which the callers check. The proxy gets the window's controls before completeAttach has the
// controller send the current parameters, as these need somewhere to arrive.
void DefaultSlintGUI::wireController(std::uint32_t seq)
{
    JOX_TRACE_SCOPE("Finishing window INIT.", LogLevel::Info);
    const bool classic = paramPlain(UIModeParam) != 0.0;
    VIEW_ATTACH_LOG(LogLevel::Info, seq, " step=initializeGUIControl");
    if (proxy_)
        proxy_->initializeGUIControl(slintWin_->getGUIController(), slintWin_);
    if (guiEditor_) {
        guiEditor_->setNotifListener(slintWin_->getGUINotifListener());
        int minW = 0;
        int minH = 0;
        if (minimumSize(windowType_, classic, mono_, minW, minH))
            guiEditor_->setMinSize(minW, minH);
    }
    VIEW_ATTACH_LOG(LogLevel::Info, seq, " step=setGeometry x=" << width_ << " y=" << height_);
    slintWin_->setGeometry(0, 0, static_cast<int>(width_), static_cast<int>(height_));
    completeAttach(seq);
    // Cleared only after the attach went through, so if an earlier step throws,
    // finishControllerAttach can be called again.
    controllerAttachPending_ = false;
    // A zero value is left alone; any other is rewritten as normalized 1.0 here and as 0.5 in
    // destroy.
    if (paramPlain(DrawEQPlotParam) != 0.0)
        controller_->setParamNormalizedEntry(DrawEQPlotParam, 1.0, false, true, false);
}

// Second half of a deferred create, to be called once the controller is bound. It does nothing
// unless a deferred attach is pending, so a repeated call does not wire the controller twice.
void DefaultSlintGUI::finishControllerAttach()
{
    const std::uint32_t seq = nextViewAttachSequence();
    JOX_TRACE_SCOPE("JOX::DefaultSlintGUI::finishControllerAttach", LogLevel::Info);
    if (!slintWin_ || controller_ == nullptr) {
        VIEW_ATTACH_LOG(LogLevel::Error, seq, " finishControllerAttach: window or controller missing");
        return;
    }
    if (!controllerAttachPending_) {
        VIEW_ATTACH_LOG(LogLevel::Info, seq, " finishControllerAttach: nothing deferred");
        return;
    }
    try {
        wireController(seq);
        VIEW_ATTACH_LOG(LogLevel::Info, seq, " finishControllerAttach done");
    } catch (const std::exception& e) {
        VIEW_ATTACH_LOG(LogLevel::Error, seq, " finishControllerAttach exception: " << e.what());
    }
}

// Closes the window but leaves tornDown_ unset, so create may run again. Timers go first so that
// no tick starts work on a window being destroyed, and the controller stops notifying before the
// controls are released.
void DefaultSlintGUI::teardownAttachedView()
{
    const std::uint32_t seq = nextViewAttachSequence();
    JOX_TRACE_SCOPE("JOX::DefaultSlintGUI::teardownAttachedView", LogLevel::Info);
    VIEW_ATTACH_LOG(LogLevel::Info, seq,
                    " teardown (partial) attached=" << attached_ << " slintWin="
                                                    << static_cast<const void*>(slintWin_.get()));
    stopTimers();
    meterTimerCallback_.releaseWindow();
    if (controller_ != nullptr) {
        VIEW_ATTACH_LOG(LogLevel::Info, seq, " step=unregisterNotifyManager");
        controller_->unregisterNotifyManager();
    }
    // Suspended: the proxy lets go of the old window's controls but stays,
    // with the window object and the editor, for the next create.
    if (proxy_)
        proxy_->releaseGUIControl();
    if (slintWin_) {
        VIEW_ATTACH_LOG(LogLevel::Info, seq, " step=destroyWindow");
        slintWin_->destroyWindow();
    }
    attached_ = false;
    controllerAttachPending_ = false;
    VIEW_ATTACH_LOG(LogLevel::Info, seq, " teardown (partial) done");
}

// The controller learns of the GUI before it is asked to push the current parameters, and the
// refresh comes last so that it draws those values.
void DefaultSlintGUI::completeAttach(std::uint32_t seq)
{
    VIEW_ATTACH_LOG(LogLevel::Info, seq, " step=guiAttached begin (full)");
    controller_->guiAttached();
    VIEW_ATTACH_LOG(LogLevel::Info, seq, " step=guiInitCurrentParams begin");
    controller_->guiInitCurrentParams();
    VIEW_ATTACH_LOG(LogLevel::Info, seq, " step=guiInitCurrentParams done");
    attached_ = true;
    VIEW_ATTACH_LOG(LogLevel::Info, seq, " step=refreshGUI begin");
    slintWin_->refreshGUI(true);
    VIEW_ATTACH_LOG(LogLevel::Info, seq, " step=refreshGUI done");
}

// Final teardown: tornDown_ makes every later create return early. Besides closing the window it
// drops the proxy, editor, window and controller references.
void DefaultSlintGUI::destroy()
{
    const std::uint32_t seq = nextViewAttachSequence();
    JOX_TRACE_SCOPE("JOX::DefaultSlintGUI::destroy", LogLevel::Info);
    VIEW_ATTACH_LOG(LogLevel::Info, seq,
                    " destroy (full) attached=" << attached_ << " slintWin="
                                                << static_cast<const void*>(slintWin_.get())
                                                << " proxy=" << static_cast<const void*>(proxy_.get()));
    // A repeated destroy with nothing left to release only clears the flags and the controller
    // pointer, without calling the controller again.
    if (tornDown_ && !slintWin_ && !proxy_ && !guiTimer_ && !meterTimer_) {
        VIEW_ATTACH_LOG(LogLevel::Info, seq, " destroy skipped (already torn down)");
        attached_ = false;
        controller_ = nullptr;
        return;
    }
    tornDown_ = true;
    stopTimers();
    meterTimerCallback_.releaseWindow();
    if (controller_ != nullptr) {
        VIEW_ATTACH_LOG(LogLevel::Info, seq, " step=unregisterNotifyManager");
        controller_->unregisterNotifyManager();
    }
    if (proxy_) {
        VIEW_ATTACH_LOG(LogLevel::Info, seq, " step=releaseGUIControl");
        proxy_->releaseGUIControl();
        proxy_.reset();
    }
    // Has to run before controller_ is cleared below, since both the check and the write go
    // through it.
    if (controller_ != nullptr && paramPlain(DrawEQPlotParam) != 0.0)
        controller_->setParamNormalizedEntry(DrawEQPlotParam, 0.5, false, true, false);
    JOX_LOG(LogLevel::Info, "Stopping timer...");
    JOX_LOG(LogLevel::Info, "Trying to remove window.");
    if (slintWin_) {
        VIEW_ATTACH_LOG(LogLevel::Info, seq, " step=destroyWindow");
        slintWin_->destroyWindow();
    }
    slintWin_.reset();
    guiEditor_.reset();
    meterUpdater_ = nullptr;
    controller_ = nullptr;
    attached_ = false;
    VIEW_ATTACH_LOG(LogLevel::Info, seq, " destroy done");
}

// Tick of the GUI timer. The window is checked because it may not be set.
void DefaultSlintGUI::onTimer()
{
    if (!slintWin_)
        return;
    // Without the host's loop nothing else lets the window see its events
    // (exposure, posted meter ticks).
    if (eventLoop_ == nullptr)
        slintWin_->processEvents();
    slintWin_->refreshGUI(false);
}

bool DefaultSlintGUI::onHostParamEdit(std::uint32_t paramId, bool editing)
{
    (void)paramId, (void)editing;
    return false;
}

// Converts a pixel size at the current scale to baseScale_ and stores it for the active layout.
// With a base of 1.0 and a current scale of 1.5, a width of 1200 is stored as 800, from which
// requestScaleChange gets 1600 at scale 2.0.
void DefaultSlintGUI::recordSize(int width, int height)
{
    auto& entry = sizeTable_[mono_ ? 1 : 0][uiMode()];
    entry = {static_cast<float>(width) / currentScale_ * baseScale_,
             static_cast<float>(height) / currentScale_ * baseScale_};
}

// Only records the size; the window itself is not resized here.
void DefaultSlintGUI::requestGeometryChange(int width, int height)
{
    recordSize(width, height);
}

void DefaultSlintGUI::updateSizeJOX(int width, int height)
{
    recordSize(width, height);
}

// Applies a new scale by recomputing the pixel size of every layout from sizeTable_. Changes below
// 0.001 are ignored. Relies on baseScale_ being non-zero, as loadWindowSize leaves it.
void DefaultSlintGUI::requestScaleChange(float scale)
{
    const unsigned u = uiMode();
    const int m = mono_ ? 1 : 0;
    const int w = static_cast<int>(std::floor(scale * sizeTable_[m][u].first / baseScale_));
    const int h = static_cast<int>(std::floor(scale * sizeTable_[m][u].second / baseScale_));
    if (std::fabs(scale - currentScale_) < 0.001f)
        return;
    // Must be set before requestGeometryChange, because recordSize divides the new pixel size by
    // currentScale_; with the old scale the table entry would grow or shrink on each change.
    currentScale_ = scale;
    IParamContainer* container = controller_ != nullptr ? controller_->getParamContainer() : nullptr;
    DefaultParameterConfig scaleConfig;
    // The container takes the normalized value here, hence the conversion through the parameter's
    // own configuration.
    if (!resizable_ && container != nullptr && container->getParameterConfig(ScaleParam, scaleConfig))
        container->setParameterValue(ScaleParam,
                                     static_cast<float>(plainToNormalized(scaleConfig, scale, false)));
    requestGeometryChange(w, h);
    if (container == nullptr)
        return;
    // The three layouts not on screen, as mono and classic indexes. With stereo and non-classic
    // active these are {0,1}, {1,0} and {1,1}. Their parameters are rescaled too, so that
    // switching layout later finds a size fitting the new scale.
    const std::pair<int, unsigned> others[3] = {{m, 1u - u}, {1 - m, u}, {1 - m, 1u - u}};
    for (const auto& [layout, mode] : others) {
        const auto [eW, eH] = sizeIds(layout == 1, mode == 1);
        const auto& entry = sizeTable_[layout][mode];
        (void)container->setPlainValue(eW, std::floor(scale * entry.first / baseScale_));
        (void)container->setPlainValue(eH, std::floor(scale * entry.second / baseScale_));
    }
}

} // namespace JOX
