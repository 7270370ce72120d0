/*
 * Passes the request to apply connection settings to the connection manager; without one the
 * result is false.
 */
#include <manager_ui/vexo_helper.h>

#include <runtime/iconnection_manager.h>
#include <runtime/vexo_context.h>

namespace JOX::VexoHelper {

bool applyConnectionSettings()
{
    IConnectionManager* manager = VexoContext::getConnectionManager();
    return manager != nullptr && manager->applyConnectionSettings();
}

} // namespace JOX::VexoHelper
