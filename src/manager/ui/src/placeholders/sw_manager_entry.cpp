/*
 * Supplies the object that runs firmware upgrades: an installed factory makes it when there is
 * one, otherwise a placeholder stands in that upgrades nothing. The placeholder's upgrade calls
 * turn their arguments into a text and pass it to one helper, which journals it, tells the monitor
 * and returns false. The factory is a single process-wide value behind a mutex, so installing one
 * affects later requests only.
 */
#include <manager_ui/placeholders/placeholder_journal.h>
#include <manager_ui/placeholders/sw_manager_entry.h>

#include <firmware/iprogress_monitor.h>
#include <firmware/progress_monitor_publication.h>

#include <mutex>

namespace JOX {
namespace {

// Built on first use, so a call made during another file's static initialisation still finds a
// ready mutex.
std::mutex& factoryMutex()
{
    static std::mutex mutex;
    return mutex;
}

SWManagerEntryFactory& installedFactory()
{
    static SWManagerEntryFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<ISWManagerEntry> makeSWManagerEntry(IProgressMonitor* monitor, bool upgradeClient)
{
    SWManagerEntryFactory factory;
    {
        // The factory is copied under the lock but called after its release, so a factory that
        // itself installs another one does not deadlock on this non-recursive mutex.
        std::lock_guard<std::mutex> lock(factoryMutex());
        factory = installedFactory();
    }
    if (factory)
        return factory(monitor, upgradeClient);
    return std::make_unique<JOXSWManagerEntry>(monitor, upgradeClient);
}

void setSWManagerEntryFactory(SWManagerEntryFactory factory)
{
    // Passing an empty factory brings the placeholder back.
    std::lock_guard<std::mutex> lock(factoryMutex());
    installedFactory() = std::move(factory);
}

JOXSWManagerEntry::JOXSWManagerEntry(IProgressMonitor* sink, bool upgradeClient)
    : sink_(sink), publication_(std::make_unique<ProgressMonitorPublication>(sink))
{
    Placeholders::record(std::string("JOXSWManagerEntry ") + (upgradeClient ? "upgrade client" : "dialog"));
}

JOXSWManagerEntry::~JOXSWManagerEntry() = default;

bool JOXSWManagerEntry::notAvailable(const std::string& what)
{
    Placeholders::record("JOXSWManagerEntry::" + what);
    // Without a monitor the call is still journalled and still returns false.
    if (sink_ != nullptr) {
        sink_->log("Firmware upgrade runs are not available in this build.");
        sink_->addResult("No upgrade was run: " + what);
    }
    return false;
}

bool JOXSWManagerEntry::upgradeAllUnits(bool forced)
{
    return notAvailable(std::string("upgradeAllUnits forced=") + (forced ? "1" : "0"));
}

bool JOXSWManagerEntry::upgradeElement(std::uint32_t elementId, bool forced)
{
    // Element 7 with forced set is journalled as "JOXSWManagerEntry::upgradeElement 7 forced".
    return notAvailable("upgradeElement " + std::to_string(elementId) + (forced ? " forced" : ""));
}

bool JOXSWManagerEntry::upgradeElementWithFile(std::uint32_t elementId, std::string file, bool, bool conditional,
                                               bool)
{
    return notAvailable("upgradeElementWithFile " + std::to_string(elementId) + " " + file +
                        (conditional ? " conditional" : ""));
}

} // namespace JOX
