#include <frame_view/window_adapter.h>

#include <slint/component.h>

#include "frame_view_platform_p.h"
#include "window_adapter_native.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

/// The interpreter process runs its own timers: none is ever due here.
class ProcessClock final : public IToolkitClock {
public:
    std::optional<std::chrono::milliseconds> untilNextTimer() override { return std::nullopt; }
    void updateTimersAndAnimations() override {}
};

ProcessClock processClock;

std::shared_ptr<MyWindowAdapter>& lastRecorded()
{
    static std::shared_ptr<MyWindowAdapter> adapter;
    return adapter;
}

} // namespace

MyWindowAdapter::MyWindowAdapter(unsigned long parent, float width, float height, float scale,
                                 JOX::IJOXWindowLog* log)
    : parent_(parent),
      width_(static_cast<int>(std::lround(width))),
      height_(static_cast<int>(std::lround(height))),
      scale_(scale),
      log_(log),
      clock_(&processClock),
      native_(std::make_unique<Native>())
{
    native_->display = XOpenDisplay(nullptr);
    if (native_->display == nullptr)
        throw std::runtime_error("window adapter: cannot open the display");
    native_->followChain(static_cast<Window>(parent_));
    native_->selectRawButtons();
    native_->watch = slint::platform::current().watch_descriptor(ConnectionNumber(native_->display), [this] { follow(); });
}

MyWindowAdapter::~MyWindowAdapter()
{
    native_->watch.reset();
    native_->forget();
    XCloseDisplay(native_->display);
}

bool MyWindowAdapter::setWindowPos(int x, int y, int width, int height)
{
    offsetX_ = x;
    offsetY_ = y;
    width_ = width;
    height_ = height;
    follow();
    return true;
}

void MyWindowAdapter::resize(std::uint32_t width, std::uint32_t height)
{
    if (log_ != nullptr)
        log_->logInfo("Resize x: " + std::to_string(width) + ", y: " + std::to_string(height), __LINE__, __FILE__);
    // No OpenGL context to keep here: the interpreter process paints its
    // window itself, so only the toolkit events remain.
    slint::Window* bound = window();
    if (bound == nullptr)
        return;
    bound->dispatch_scale_factor_change_event(scale_);
    const auto logical = [this](std::uint32_t pixels) {
        return static_cast<std::uint32_t>(std::floor(static_cast<double>(pixels) / scale_ + 0.5));
    };
    const slint::Window::LogicalSize size{logical(width), logical(height)};
    // The interpreter's window is the native window: its pixels are what
    // the logical size means at this scale.
    width_ = static_cast<int>(std::lround(size.width * scale_));
    height_ = static_cast<int>(std::lround(size.height * scale_));
    bound->dispatch_resize_event(size);
    follow();
    request_redraw();
}

void MyWindowAdapter::requestRedraw(bool immediate)
{
    if (redrawPending_ || secondRedraw_ || immediate) {
        // The process repaints its own changes; counting stands for
        // invalidating. Only an immediate paint goes to it: a frame it drew
        // before its window was mapped is lost and nothing else redraws it.
        ++invalidations_;
        if (immediate) {
            ++immediatePaints_;
            if (slint::Window* bound = window())
                bound->request_redraw();
        }
        redrawPending_ = false;
        return;
    }
    // A window manager that has not let go of the window yet may not say
    // so with an event: it is asked again on every refresh.
    if (native_->withdrawnAt)
        follow();
    const auto due = clock_->untilNextTimer();
    if (due && due->count() == 0)
        clock_->updateTimersAndAnimations();
}

void MyWindowAdapter::request_redraw()
{
    const bool hadWork = hasRefreshWork();
    redrawPending_ = true;
    wakeIfWorkAppeared(hadWork);
}

void MyWindowAdapter::setToolkitClock(IToolkitClock* clock)
{
    const bool hadWork = hasRefreshWork();
    clock_ = clock != nullptr ? clock : &processClock;
    wakeIfWorkAppeared(hadWork);
}

void MyWindowAdapter::setSecondRedraw(bool on)
{
    const bool hadWork = hasRefreshWork();
    secondRedraw_ = on;
    wakeIfWorkAppeared(hadWork);
}

bool MyWindowAdapter::hasRefreshWork() const
{
    return redrawPending_ || secondRedraw_ || clock_ != &processClock || native_->withdrawnAt.has_value();
}

void MyWindowAdapter::wakeIfWorkAppeared(bool hadWork)
{
    if (!hadWork && hasRefreshWork() && wake_)
        wake_();
}

unsigned long MyWindowAdapter::nativeWindow() const
{
    return native_->window;
}

bool MyWindowAdapter::embedded() const
{
    return native_->embedded;
}


void MyWindowAdapter::setShape(std::vector<ShapeRect> rects)
{
    shape_ = std::move(rects);
    native_->applyShape(shape_);
}

void MyWindowAdapter::set_visible(bool visible)
{
    visible_ = visible;
    follow();
}

void MyWindowAdapter::renderer_started(int pid)
{
    native_->forget();
    native_->pid = pid;
    follow();
}

void WindowAdapterFactory::recordWindowAdapter(void* parent, float width, float height, float scale,
                                               JOX::IJOXWindowLog* log)
{
    lastRecorded() = std::make_shared<MyWindowAdapter>(
        static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(parent)), width, height, scale, log);
}

MyWindowAdapter* WindowAdapterFactory::get()
{
    return lastRecorded().get();
}

/// Used by the platform that initializeSlint installs.
std::shared_ptr<slint::platform::WindowAdapter> frameViewAdapterForNextWindow()
{
    return lastRecorded();
}

void frameViewDropAdapters()
{
    lastRecorded().reset();
}
