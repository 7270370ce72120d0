/*
 * Builds the editor view by passing the layout type and the edit controller to the shared view
 * factory, with the widget proxy class fixed as its template argument.
 */
#include <products_crestor/rvelmara_widget_proxy.h>
#include <products_crestor/slint_initializer.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>

#include <plugin_controller/default_plugin_controller.h>
#include <plugin_editor_vst3/slint_gui_editor.h>

namespace JOX {

Steinberg::IPlugView* SlintInitializer::getVSTGUI(int pluginType, Steinberg::Vst::EditController* controller)
{
    JOX_TRACE_SCOPE("JOX::SlintInitializer::getVSTGUI", LogLevel::Info);
    return makeSlintEditorView<RVelmaraWidgetProxy>(pluginType, controller);
}

} // namespace JOX
