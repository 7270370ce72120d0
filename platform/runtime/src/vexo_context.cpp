#include "runtime_p.h"

#include <runtime/iapplication_manager.h>
#include <runtime/simulation_control.h>
#include <runtime/vexo_context_ext.h>

#include <mutex>
#include <set>

namespace JOX {
namespace {

// Element IDs handed to plug-in instances start far above the IDs units use.
constexpr std::uint32_t firstCreatedElementId = 0x00100000;

struct ElementIds {
    std::mutex mutex;
    std::set<std::uint32_t> live;
    std::uint32_t next = firstCreatedElementId;
};

ElementIds& elementIds()
{
    static ElementIds* ids = new ElementIds();
    return *ids;
}

class ApplicationManager final : public IApplicationManager {};

} // namespace

IConnectionManager* VexoContext::getConnectionManager()
{
    return &detail::Runtime::instance();
}

std::uint32_t VexoContext::createElementId()
{
    ElementIds& ids = elementIds();
    std::lock_guard<std::mutex> lock(ids.mutex);
    while (ids.live.count(ids.next) != 0 || ids.next < firstCreatedElementId)
        ++ids.next;
    const std::uint32_t id = ids.next++;
    ids.live.insert(id);
    return id;
}

void VexoContext::destroyElementId(std::uint32_t elementId)
{
    ElementIds& ids = elementIds();
    std::lock_guard<std::mutex> lock(ids.mutex);
    ids.live.erase(elementId);
}

IApplicationManager* VexoContext::getApplicationManager()
{
    static ApplicationManager* manager = new ApplicationManager();
    return manager;
}

IConnectionManagerExt* VexoContextExt::getConnectionManagerExt()
{
    return &detail::Runtime::instance();
}

bool VexoContextExt::configure(const RuntimeOptions& options)
{
    return detail::Runtime::instance().configure(options);
}

void JOXInitializer::init()
{
    (void)detail::Runtime::instance();
}

std::vector<std::vector<std::uint8_t>> SimulationControl::receivedFrames(std::uint32_t elementId)
{
    return detail::Runtime::instance().journal(elementId);
}

bool SimulationControl::linkState(std::uint32_t elementId, SimulatedLinkState& state)
{
    return detail::Runtime::instance().linkState(elementId, state);
}

bool SimulationControl::injectFault(const SimulatedFault& fault)
{
    return detail::Runtime::instance().injectFault(fault);
}

} // namespace JOX
