/*
 * Chooses which implementation carries out firmware upgrades and forwards the three operations to
 * it. An installed factory comes first, then the library's entry over the runtime's connection
 * manager, and last an entry that refuses every request. Callers therefore need no special case
 * for a missing runtime.
 */
#include "sw_manager_entry_p.h"

#include <firmware/iprogress_monitor.h>
#include <firmware/iusb_bootloader_finder.h>
#include <firmware/jox_sw_manager_entry.h>
#include <runtime/iconnection_manager_ext.h>
#include <runtime/vexo_context_ext.h>

#include <core/logger/log.h>

#include <mutex>

namespace JOX {
namespace {

std::mutex& factoryMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Hold `factoryMutex()` while using the reference. The local static is built on first use, so a
// factory can be installed even during static initialisation.
SWManagerEntryFactory& installedFactory()
{
    static SWManagerEntryFactory factory;
    return factory;
}

/// Answers every operation with false when the runtime gave no connection
/// manager (the library's entry needs one).
class NoRuntimeEntry : public ISWManagerEntry {
public:
    explicit NoRuntimeEntry(IProgressMonitor* monitor) : monitor_(monitor) {}
    bool upgradeAllUnits(bool) override { return refuse(); }
    bool upgradeElement(std::uint32_t, bool) override { return refuse(); }
    bool upgradeElementWithFile(std::uint32_t, std::string, bool, bool, bool) override { return refuse(); }

private:
    // Tells the monitor as well as the log, so the refusal also reaches whoever watches the run.
    // `monitor_` is borrowed and must not be null.
    bool refuse()
    {
        JOX_LOG(LogLevel::Error, "JOX::makeSWManagerEntry: the unit runtime has no connection manager");
        monitor_->log("The unit runtime is not available: no upgrade was run.");
        monitor_->addResult("The unit runtime is not available");
        return false;
    }
    IProgressMonitor* monitor_;
};

} // namespace

std::unique_ptr<ISWManagerEntry> makeSWManagerEntry(IProgressMonitor* monitor)
{
    SWManagerEntryFactory factory;
    {
        std::lock_guard<std::mutex> lock(factoryMutex());
        // Copies the factory so that it runs without the lock; a factory that itself called
        // `setSWManagerEntryFactory` would otherwise deadlock.
        factory = installedFactory();
    }
    if (factory)
        return factory(monitor);
    if (IConnectionManagerExt* manager = VexoContextExt::getConnectionManagerExt())
        return std::make_unique<FirmwareManagerEntry>(monitor, manager);
    return std::make_unique<NoRuntimeEntry>(monitor);
}

void setSWManagerEntryFactory(SWManagerEntryFactory factory)
{
    std::lock_guard<std::mutex> lock(factoryMutex());
    installedFactory() = std::move(factory);
}

FirmwareManagerEntry::FirmwareManagerEntry(IProgressMonitor* monitor, IConnectionManagerExt* connectionManager,
                                           UpgradeTimings timings, std::unique_ptr<IUsbBootloaderFinder> usb)
    : entry_(std::make_unique<JOXSWManagerEntry>(monitor, connectionManager, std::move(timings), std::move(usb)))
{
}

// Defined here because the header only declares `JOXSWManagerEntry`, and `unique_ptr` needs the
// complete type to delete it.
FirmwareManagerEntry::~FirmwareManagerEntry() = default;

bool FirmwareManagerEntry::upgradeAllUnits(bool forced)
{
    return entry_->upgradeAllUnits(forced);
}

bool FirmwareManagerEntry::upgradeElement(std::uint32_t elementId, bool forced)
{
    return entry_->upgradeElement(elementId, forced);
}

bool FirmwareManagerEntry::upgradeElementWithFile(std::uint32_t elementId, std::string file, bool forced,
                                                  bool conditional, bool validation)
{
    return entry_->upgradeElementWithFile(elementId, std::move(file), forced, conditional, validation);
}

} // namespace JOX
