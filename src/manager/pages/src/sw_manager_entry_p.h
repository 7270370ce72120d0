#pragma once
// How the firmware upgrade dialog reaches the firmware library's manager
// entry: through a small interface and a replaceable factory, so that tests
// can script the runs; the program uses the library's entry over the
// runtime's connection manager.

#include <firmware/upgrade_timings.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace JOX {

class IConnectionManagerExt;
class IProgressMonitor;
class IUsbBootloaderFinder;
class JOXSWManagerEntry;

/// The three upgrade operations of a firmware manager entry. Called on the
/// dialog's worker thread; one entry per iteration of a run.
class ISWManagerEntry {
public:
    virtual ~ISWManagerEntry() = default;
    virtual bool upgradeAllUnits(bool forced) = 0;
    virtual bool upgradeElement(std::uint32_t elementId, bool forced) = 0;
    virtual bool upgradeElementWithFile(std::uint32_t elementId, std::string file, bool forced, bool conditional,
                                        bool validation) = 0;
};

/// Makes the entry of one iteration for `monitor`.
using SWManagerEntryFactory = std::function<std::unique_ptr<ISWManagerEntry>(IProgressMonitor* monitor)>;

/// The entry of one iteration: the installed factory's, else a
/// `FirmwareManagerEntry` over the runtime's connection manager. Any thread.
std::unique_ptr<ISWManagerEntry> makeSWManagerEntry(IProgressMonitor* monitor);
/// Replaces the factory (an empty one restores the default). UI thread,
/// while no upgrade runs.
void setSWManagerEntryFactory(SWManagerEntryFactory factory);

/// The firmware library's entry behind the dialog's interface. While it
/// exists it publishes `monitor` to the library and holds one user of
/// `connectionManager` (see `JOXSWManagerEntry`); only one may exist at a
/// time.
class FirmwareManagerEntry : public ISWManagerEntry {
public:
    /// `monitor` and `connectionManager` must not be null and must outlive
    /// the entry; `usb` finds the USB bootloaders (the machine's bus when null).
    FirmwareManagerEntry(IProgressMonitor* monitor, IConnectionManagerExt* connectionManager,
                         UpgradeTimings timings = {}, std::unique_ptr<IUsbBootloaderFinder> usb = nullptr);
    ~FirmwareManagerEntry() override;
    bool upgradeAllUnits(bool forced) override;
    bool upgradeElement(std::uint32_t elementId, bool forced) override;
    bool upgradeElementWithFile(std::uint32_t elementId, std::string file, bool forced, bool conditional,
                                bool validation) override;

private:
    std::unique_ptr<JOXSWManagerEntry> entry_;
};

} // namespace JOX
