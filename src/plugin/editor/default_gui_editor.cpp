/*
 * Connects the plugin window with the controller and spreads notifications. A notification goes to
 * the sink through notify, or through dispatchNotification to the listeners registered for its
 * type and then to the window's unit status display. The window is optional: size and scale calls
 * do nothing without one. Edits from the window pass through the edit manager, whose host listener
 * is removed before the window is released.
 */
#include <plugin_editor/default_gui_editor.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <frame_view/ijox_gui_window.h>
#include <frame_view/iplugin_notif_listener.h>
#include <frame_view/ijox_unit_status_view.h>
#include <plugin_controller/iplugin_controller.h>
#include <plugin_link/link_notifications.h>
#include <plugin_model/inotification.h>
#include <runtime/iconnection_manager.h>
#include <runtime/vexo_context.h>

#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

namespace JOX {

DefaultGUIEditor::DefaultGUIEditor(IPluginController* controller) : controller_(controller), editManager_(this) {}

DefaultGUIEditor::~DefaultGUIEditor()
{
    JOX_TRACE_SCOPE("JOX::DefaultGUIEditor::~DefaultGUIEditor", LogLevel::Info);
    // The controller pointer is cleared first, so nothing in the teardown below can reach the
    // controller through it. The window goes last.
    controller_ = nullptr;
    sink_.reset();
    listeners_.clear();
    destroyDefaultGUI();
}

bool DefaultGUIEditor::notify(std::uint32_t id, INotification* notification)
{
    // Without a sink, notifications are dropped silently. The result is true in each case, so
    // callers cannot tell from it whether anything was delivered.
    if (!sink_)
        return true;
    if (notification == nullptr) {
        JOX_LOG(LogLevel::Error, "Notification is NULL!");
        return true;
    }
    sink_->onNotification(id, notification);
    return true;
}

bool DefaultGUIEditor::dispatchNotification(INotification* notification)
{
    if (notification == nullptr)
        return true;
    // The loop walks the live container, so a listener must not unregister itself inside
    // onNotification: erasing the current entry would invalidate the iterator.
    for (const auto& [type, listener] : listeners_)
        if (type == notification->getType())
            listener->onNotification(notification);
    showUnitStatus(*notification);
    return true;
}

namespace {

/// The first channel's link: its label and state (13), and a change of its
/// unit (7; the number 1 when the channel was given no unit).
constexpr int FirstChannelConnection = 13;
constexpr int FirstChannelUnitChanged = 7;
/// The state code of a link that is up.
constexpr int LinkUp = 1;

/// The unit id in a connection label ("S3/4 ID:2101/C0"); -1 when none.
int unitIdOf(std::string_view label)
{
    const auto at = label.find("ID:");
    if (at == std::string_view::npos)
        return -1;
    // Skips the three characters of "ID:". In "S3/4 ID:2101/C0" the tag is found at 5, parsing
    // starts at 8 and stops at the slash, which gives 2101.
    const char* first = label.data() + at + 3;
    int id = -1;
    const auto [end, error] = std::from_chars(first, label.data() + label.size(), id);
    // Missing digits and a number too large for int are reported as errors, and a negative number
    // is parsed but refused. Each of them ends as -1.
    return error == std::errc() && end != first && id >= 0 ? id : -1;
}

/// The unit's name as the runtime knows it; empty when it knows no such
/// unit.
std::string unitNameOf(int id)
{
    IConnectionManager* manager = VexoContext::getConnectionManager();
    std::shared_ptr<ConnectionEntry> entry;
    // The sign is tested before the cast, since -1 would turn into the largest unsigned id. The
    // entry is tested as well, in case the call succeeds without filling it.
    if (manager == nullptr || id < 0 || !manager->getConnectionEntry(entry, static_cast<std::uint32_t>(id)) || !entry)
        return {};
    return entry->getName();
}

} // namespace

void DefaultGUIEditor::showUnitStatus(const INotification& notification)
{
    // The cast gives null both without a window and for a window that has no status display;
    // either way there is nothing to show.
    auto* status = dynamic_cast<IJOXUnitStatusView*>(view_.get());
    if (status == nullptr)
        return;
    if (notification.getType() == FirstChannelConnection) {
        if (const auto* info = dynamic_cast<const ConnectionInfoNotif*>(&notification)) {
            const int id = unitIdOf(info->getText());
            // Up is shown only if the label also names a unit. Name and id are passed even when
            // the link is down, so the display can still tell which unit is meant.
            status->setUnitStatus(id >= 0 && info->getState() == LinkUp, unitNameOf(id), id);
        }
    } else if (notification.getType() == FirstChannelUnitChanged) {
        const auto* change = dynamic_cast<const NumberNotif*>(&notification);
        if (change != nullptr && change->getNumber() == 1)
            status->setUnitStatus(false, {}, -1);
    }
}

void DefaultGUIEditor::rescale(float scale)
{
    char text[64];
    // The text is built before the trace scope and lives in the same block, so it remains valid
    // until that scope ends.
    std::snprintf(text, sizeof text, "Notify rescale: %f", static_cast<double>(scale));
    JOX_TRACE_SCOPE(text, LogLevel::Info);
    if (view_)
        view_->setScaleFactor(scale);
}

void DefaultGUIEditor::registerNotificationListener(int type, INotificationListener* listener)
{
    // A multimap inserts after the entries of the same key.
    listeners_.emplace(type, listener);
}

void DefaultGUIEditor::unregisterNotificationListener(int type, INotificationListener* listener)
{
    auto [it, end] = listeners_.equal_range(type);
    while (it != end) {
        // Each matching entry is removed, so one call undoes repeated registrations of the same
        // listener. erase() returns the next position, because the erased iterator can no longer
        // be advanced.
        if (it->second == listener)
            it = listeners_.erase(it);
        else
            ++it;
    }
}

bool DefaultGUIEditor::validWindowSize(int width, int height)
{
    return view_ ? view_->validWindowSize(width, height) : false;
}

void DefaultGUIEditor::setMinSize(int width, int height)
{
    if (view_)
        view_->setMinSize(width, height);
}

void DefaultGUIEditor::resizeWindow(int width, int height)
{
    if (view_)
        view_->resizeWindow(width, height);
}

void DefaultGUIEditor::attachController(IPluginController* controller)
{
    // Null is accepted and only stored. Otherwise this editor registers itself in two roles, for
    // value updates and for notifications, so it must outlive its use by the controller.
    controller_ = controller;
    if (controller_ != nullptr) {
        controller_->registerGUIUpdater(this);
        controller_->registerNotifyManager(this);
    }
}

void DefaultGUIEditor::detachController()
{
    // The host listener goes before the window, so edits raised while the window closes do not
    // reach it.
    editManager_.clearHostParamEditListener();
    setAppView(nullptr);
    listeners_.clear();
}

void DefaultGUIEditor::setAppView(std::shared_ptr<IJOXGUIWindow> view)
{
    // A new window gets its resize mode before it is stored. Null skips this and simply releases
    // the current window.
    if (view) {
        const int anchor =
            ConfigReader::getInstance()->getInt(ConfigKeys::CoreResizeScreenAnchor, true, ConfigSource::User);
        JOX_LOG(LogLevel::Info, "VIEW_ATTACH resize grip mode=" << (anchor != 0 ? "screen" : "legacy"));
        view->setResizeFromScreenAnchor(anchor != 0);
    }
    // The parameter is empty after the move, so whatever needs the window has to come before this
    // line.
    view_ = std::move(view);
}

void DefaultGUIEditor::destroyDefaultGUI()
{
    JOX_TRACE_SCOPE("JOX::DefaultGUIEditor::destroyDefaultGUI", LogLevel::Info);
    editManager_.clearHostParamEditListener();
    view_.reset();
}

void DefaultGUIEditor::setHostParamEditListener(IHostParamEditListener* listener)
{
    editManager_.setHostParamEditListener(listener);
}

void DefaultGUIEditor::clearHostParamEditListener()
{
    editManager_.clearHostParamEditListener();
}

bool DefaultGUIEditor::notifyEdit(std::uint32_t paramId, bool editing)
{
    return editManager_.notifyEdit(paramId, editing, controller_);
}

} // namespace JOX
