#include <plugin_editor/default_gui_editor.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <frame_view/ijox_gui_window.h>
#include <frame_view/iplugin_notif_listener.h>
#include <plugin_controller/iplugin_controller.h>
#include <plugin_model/inotification.h>

#include <cstdio>
#include <vector>

namespace JOX {

DefaultGUIEditor::DefaultGUIEditor(IPluginController* controller) : controller_(controller), editManager_(this) {}

DefaultGUIEditor::~DefaultGUIEditor()
{
    JOX_TRACE_SCOPE("JOX::DefaultGUIEditor::~DefaultGUIEditor", LogLevel::Info);
    controller_ = nullptr;
    sink_.reset();
    listeners_.clear();
    destroyDefaultGUI();
}

bool DefaultGUIEditor::notify(std::uint32_t id, INotification* notification)
{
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
    for (const auto& [type, listener] : listeners_)
        if (type == notification->getType())
            listener->onNotification(notification);
    return true;
}

void DefaultGUIEditor::rescale(float scale)
{
    char text[64];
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
    controller_ = controller;
    if (controller_ != nullptr) {
        controller_->registerGUIUpdater(this);
        controller_->registerNotifyManager(this);
    }
}

void DefaultGUIEditor::detachController()
{
    editManager_.clearHostParamEditListener();
    setAppView(nullptr);
    listeners_.clear();
}

void DefaultGUIEditor::setAppView(std::shared_ptr<IJOXGUIWindow> view)
{
    if (view) {
        const int anchor =
            ConfigReader::getInstance()->getInt(ConfigKeys::CoreResizeScreenAnchor, true, ConfigSource::User);
        JOX_LOG(LogLevel::Info, "VIEW_ATTACH resize grip mode=" << (anchor != 0 ? "screen" : "legacy"));
        view->setResizeFromScreenAnchor(anchor != 0);
    }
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
