// The port change on the units until the device configuration page brings
// it: with no unit connected there is nothing to change (true); otherwise
// no unit can be moved yet, which the settings page reports as a failed
// port change and stores nothing.
#include <manager_ui/vexo_helper.h>
#include <manager_ui/placeholders/placeholder_journal.h>

#include <runtime/iconnection_manager.h>

#include <core/logger/log.h>

#include <memory>

namespace JOX::VexoHelper {

bool changeCommunicationPort(wxWindow*, IConnectionManager* manager, std::uint16_t port)
{
    Placeholders::record("VexoHelper::changeCommunicationPort " + std::to_string(port));
    std::shared_ptr<ConnectionEntry[]> units;
    std::uint16_t count = 0;
    if (manager != nullptr)
        manager->getConnectedUnits(units, 0xFFFE, 255, 0xFFFF, count);
    if (!units || count == 0)
        return true;
    JOX_LOG(LogLevel::Warning, "JOX::VexoHelper::changeCommunicationPort: the port of connected units cannot be "
                               "changed by this build");
    return false;
}

} // namespace JOX::VexoHelper
