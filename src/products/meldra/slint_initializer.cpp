/*
 * Builds a plug-in's editor view on request: checks that the controller is of the needed class,
 * then wires a window and one proxy into a new view.
 */
#include <products_meldra/rmeldra_widget_proxy.h>
#include <products_meldra/slint_initializer.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>

#include <frame_view/app_view.h>

#include <plugin_controller/default_plugin_controller.h>
#include <plugin_editor_vst3/slint_gui_editor.h>

#include <vst3/kit/edit_controller.h>

#include <memory>

namespace JOX {

Steinberg::IPlugView* SlintInitializer::getVSTGUI(int pluginType, Steinberg::Vst::EditController* controller)
{
    JOX_TRACE_SCOPE("JOX::SlintInitializer::getVSTGUI", LogLevel::Info);
    auto* core = dynamic_cast<DefaultPluginController*>(controller);
    // The cast gives null for a null controller as well as for one of another class; nothing has
    // been allocated yet.
    if (core == nullptr) {
        JOX_LOG(LogLevel::Error, "Can't get JOX GUI Controller! Window won't be created!");
        return nullptr;
    }
    auto* view = new SlintGUIEditor(controller, core, pluginType);
    std::shared_ptr<IJOXGUIWindow> window = AppViewFactory::get();
    auto proxy = std::make_shared<RMeldraWidgetProxy>(core);
    view->setSlintWindow(std::move(window));
    // Both setters get the same proxy, so the two roles share one object.
    view->setGUIUpdaterProxy(proxy);
    view->setGUIEditor(proxy);
    return view;
}

} // namespace JOX
