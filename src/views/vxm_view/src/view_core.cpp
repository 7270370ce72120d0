/*
 * Keeps the state a view shares with its host window (size, scale, adapter, component and last
 * start problem) and turns host calls into adapter calls. When attaching, keepSize has to run
 * before recordAdapter, which sends the stored size, and takeAdapter then picks up the adapter the
 * port has prepared. Until then the window calls do nothing. follow and startFailed set the
 * component and the start problem, from which problem works out its answer.
 */
#include <views_vxm_view/view_core.h>

#include <slint/bridge_client.h>
#include <slint/component.h>

#include <unistd.h>

#include <cerrno>

namespace JOX::views {

void DelegateLog::logInfo(std::string message, int line, std::string file)
{
    if (delegate_ != nullptr)
        delegate_->logInfo(std::move(message), line, std::move(file));
}

void DelegateLog::logTrace(std::string message, int line, std::string file)
{
    if (delegate_ != nullptr)
        delegate_->logTrace(std::move(message), line, std::move(file));
}

void ViewCore::log(std::string_view message) const
{
    std::string line;
    // The four extra characters are "[", "] " and the newline: an 11-character class name and a
    // 10-character message need 25.
    line.reserve(traits_.className.size() + message.size() + 4);
    line.append("[").append(traits_.className).append("] ").append(message).append("\n");
    const char* data = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        // write may accept part of the line, so the loop advances by what was taken. A call
        // interrupted by a signal is repeated with the same data.
        const ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return; // nowhere to write: the line is lost, as a debugger line would be
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

void ViewCore::beginAttach()
{
    log("initializeWindow");
    windowPort().initializePlatform();
}

bool ViewCore::acceptParent(NativeWindow parent) const
{
    if (parent != nullptr)
        return true;
    log("standalone path not implemented for " + std::string(traits_.windowName));
    return false;
}

void ViewCore::keepSize(float width, float height, float scale)
{
    // The comparisons also turn NaN into the default. A width of 0 becomes the view's default
    // width, and a scale of 0 becomes 1.
    width_ = width > 0.0f ? width : traits_.defaultWidth;
    height_ = height > 0.0f ? height : traits_.defaultHeight;
    scale_ = scale > 0.0f ? scale : 1.0f;
}

void ViewCore::recordAdapter(NativeWindow parent)
{
    // The log is passed only while a delegate is registered; registerLogManager tells an adapter
    // already taken about a later change.
    windowPort().recordAdapter({parent, width_, height_, scale_, log_.delegate() != nullptr ? &log_ : nullptr});
}

void ViewCore::takeAdapter()
{
    // The old handle is cleared first because the port may hand back the same underlying adapter;
    // clearing it afterwards would remove the wake-up just installed.
    clearAdapter();
    adapter_ = windowPort().preparedAdapter();
    if (adapter_)
        adapter_->setRefreshWakeup(wake_);
}

void ViewCore::clearAdapter()
{
    // The wake-up sits in the adapter behind the handle, which can outlive it, so dropping the
    // handle alone would leave the callback installed.
    if (adapter_)
        adapter_->setRefreshWakeup({});
    adapter_.reset();
}

void ViewCore::setRefreshWakeup(std::function<void()> wake)
{
    // Kept even without an adapter, so that takeAdapter can install it later.
    wake_ = std::move(wake);
    if (adapter_)
        adapter_->setRefreshWakeup(wake_);
}

void ViewCore::setGeometry(int x, int y, int width, int height)
{
    if (adapter_)
        adapter_->setWindowPos(x, y, width, height);
}

void ViewCore::resizeWindow(int width, int height)
{
    if (!adapter_)
        return;
    adapter_->setWindowPos(0, 0, width, height);
    // Negative sizes become 0 before the cast, since -1 would turn into 4294967295 as an unsigned
    // value.
    adapter_->resize(static_cast<std::uint32_t>(width > 0 ? width : 0),
                     static_cast<std::uint32_t>(height > 0 ? height : 0));
    adapter_->requestRedraw(true);
}

void ViewCore::setScaleFactor(float scale)
{
    if (scale <= 0.0f)
        return;
    if (adapter_)
        adapter_->setScaleFactor(scale);
}

void ViewCore::refreshGUI(bool immediate)
{
    if (adapter_)
        adapter_->requestRedraw(immediate);
}

void ViewCore::registerLogManager(IPluginLogDelegate* delegate)
{
    log_.setDelegate(delegate);
    if (adapter_)
        adapter_->setLogDelegate(delegate != nullptr ? &log_ : nullptr);
}

namespace {

WindowProblem::Kind kindOf(slint::BridgeStartError::Cause cause)
{
    using Cause = slint::BridgeStartError::Cause;
    switch (cause) {
    case Cause::NoNode:
        return WindowProblem::Kind::InterpreterMissing;
    case Cause::NoInterpreter:
        return WindowProblem::Kind::InterpreterIncomplete;
    case Cause::MarkupRefused:
        return WindowProblem::Kind::MarkupRefused;
    case Cause::NoProcess:
    case Cause::NoAnswer:
        break;
    }
    return WindowProblem::Kind::NotStarted;
}

} // namespace

void ViewCore::startFailed(const std::exception& error)
{
    // The pointer form of the cast gives null for other exception types, which are then reported
    // as NotStarted with their own text.
    const auto* start = dynamic_cast<const slint::BridgeStartError*>(&error);
    startProblem_ = {start != nullptr ? kindOf(start->cause()) : WindowProblem::Kind::NotStarted, error.what(), 0};
    // Cleared before the listener runs, so a listener that asks for the problem already sees the
    // failed start.
    component_ = nullptr;
    if (problemListener_)
        problemListener_();
}

void ViewCore::follow(slint::ComponentBase* component)
{
    // The old component's listener captures this, so it is removed before the pointer to that
    // component is lost.
    if (component_ != nullptr)
        component_->setStatusListener({});
    component_ = component;
    startProblem_ = {};
    if (component_ != nullptr)
        component_->setStatusListener([this] {
            if (problemListener_)
                problemListener_();
        });
}

WindowProblem ViewCore::problem() const
{
    // A failed start takes precedence over the component's status. With neither a problem nor a
    // component, the empty problem is returned.
    if (startProblem_ || component_ == nullptr)
        return startProblem_;
    switch (component_->bridgeStatus()) {
    case slint::ComponentBase::BridgeStatus::Off:
        return {WindowProblem::Kind::WindowsOff, "VEXO_SLINT_BRIDGE=0", 0};
    case slint::ComponentBase::BridgeStatus::Stopped:
        return {WindowProblem::Kind::Stopped, component_->lastEnd(), component_->restarts()};
    case slint::ComponentBase::BridgeStatus::Running:
        break;
    }
    return {};
}

// Returns whether there was a component to restart, not whether the restart worked. A failure goes
// through startFailed, which drops the component, so a further call returns false until follow
// supplies another.
bool ViewCore::restart()
{
    if (component_ == nullptr)
        return false;
    try {
        component_->restartNow();
    } catch (const std::exception& error) {
        log(error.what());
        startFailed(error);
    }
    return true;
}

NativeWindow ViewCore::nativeWindow() const
{
    if (!adapter_)
        return nullptr;
    return reinterpret_cast<NativeWindow>(static_cast<std::uintptr_t>(adapter_->nativeWindow()));
}

} // namespace JOX::views
