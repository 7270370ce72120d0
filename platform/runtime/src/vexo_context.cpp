#include "runtime_p.h"

#include <runtime/iapplication_manager.h>
#include <runtime/simulation_control.h>
#include <runtime/vexo_context_ext.h>

#include <core/file/parser_rapidxml.h>
#include <core/logger/log.h>
#include <os/module_path.h>

#include <mutex>
#include <set>
#include <utility>

#include <dlfcn.h>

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

// Keeps the module that holds `object` loaded until the process ends: the
// runtime calls into it from then on. The program itself never unloads.
bool keepModuleLoaded(const void* object, std::string& error)
{
    const std::string path = vexo::os::modulePathOf(object);
    if (path.empty()) {
        error = "no module holds it";
        return false;
    }
    if (path == vexo::os::programPath())
        return true;
    // Deliberately never closed: the handle is the module's last reference.
    if (::dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) == nullptr) {
        const char* text = ::dlerror();
        error = path + ": " + (text != nullptr ? text : "cannot be kept loaded");
        return false;
    }
    return true;
}

} // namespace

IConnectionManager* VexoContext::connectionManager()
{
    return &detail::Runtime::instance();
}

void VexoContext::adoptProcessObjects(LoggerJOX* logger, SimpleSeqGenerator* sequence)
{
    static std::atomic<bool> adopted{false};
    if (adopted.load(std::memory_order_acquire) || logger == nullptr || sequence == nullptr)
        return;
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    LoggerJOX* ownLogger = LoggerJOX::getInstance();
    SimpleSeqGenerator* ownSequence = SimpleSeqGenerator::getInstance();
    // A call compiled into the runtime itself hands over its own objects.
    if (adopted.load(std::memory_order_relaxed) || logger == ownLogger || sequence == ownSequence)
        return;
    std::string error;
    if (!keepModuleLoaded(logger, error) || !keepModuleLoaded(sequence, error)) {
        // Said once, to the caller's log directly: the runtime's own is silent.
        static bool said = false;
        if (!std::exchange(said, true))
            JOX_LOG_TO(logger, LogLevel::Warning,
                       "Runtime keeps its own log and sequence numbers: the caller's module " << error);
        return;
    }
    ownLogger->forwardTo(logger);
    // The caller's core reads the same configuration files and names their
    // faults in the same log.
    ParserRapidXML::setLogsProblems(false);
    ownSequence->drawFrom(sequence);
    adopted.store(true, std::memory_order_release);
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

IConnectionManagerExt* VexoContextExt::connectionManagerExt()
{
    return &detail::Runtime::instance();
}

bool VexoContextExt::applyOptions(const RuntimeOptions& options)
{
    return detail::Runtime::instance().configure(options);
}

void JOXInitializer::initialize()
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

bool SimulationControl::announce(std::uint32_t elementId, std::uint8_t type, const std::vector<std::uint8_t>& payload)
{
    return detail::Runtime::instance().announce(elementId, type, payload);
}

} // namespace JOX
