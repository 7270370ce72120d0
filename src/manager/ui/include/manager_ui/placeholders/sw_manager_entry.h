#pragma once
// The firmware manager entry the upgrade dialog drives, until the firmware
// upgrade runs are built: it publishes the dialog's progress monitor for its
// lifetime as the real entry does, and reports that no upgrade can run.
// The dialog creates its entries through `makeSWManagerEntry`, so that tests
// can script the entry.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace JOX {

class IProgressMonitor;
class ProgressMonitorPublication;

/// The three upgrade operations of a firmware manager entry. Called on the
/// dialog's worker thread.
class ISWManagerEntry {
public:
    virtual ~ISWManagerEntry() = default;
    virtual bool upgradeAllUnits(bool forced) = 0;
    virtual bool upgradeElement(std::uint32_t elementId, bool forced) = 0;
    virtual bool upgradeElementWithFile(std::uint32_t elementId, std::string file, bool forced, bool conditional,
                                        bool validation) = 0;
};

/// Makes the entry of one iteration for `monitor`.
using SWManagerEntryFactory =
    std::function<std::unique_ptr<ISWManagerEntry>(IProgressMonitor* monitor, bool upgradeClient)>;

/// The entry of one iteration: the installed factory's, else a
/// `JOXSWManagerEntry`.
std::unique_ptr<ISWManagerEntry> makeSWManagerEntry(IProgressMonitor* monitor, bool upgradeClient);
/// Replaces the factory (an empty one restores the default). UI thread,
/// while no upgrade runs.
void setSWManagerEntryFactory(SWManagerEntryFactory factory);

/// The placeholder entry.
class JOXSWManagerEntry : public ISWManagerEntry {
public:
    JOXSWManagerEntry(IProgressMonitor* sink, bool upgradeClient);
    ~JOXSWManagerEntry() override;
    bool upgradeAllUnits(bool forced) override;
    bool upgradeElement(std::uint32_t elementId, bool forced) override;
    bool upgradeElementWithFile(std::uint32_t elementId, std::string file, bool forced, bool conditional,
                                bool validation) override;

private:
    bool notAvailable(const std::string& what);
    IProgressMonitor* sink_;
    std::unique_ptr<ProgressMonitorPublication> publication_;
};

} // namespace JOX
