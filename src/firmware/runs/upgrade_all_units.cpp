// The firmware manager entry's upgrade of every connected unit: up to two
// passes over the supported hardware types, the wait for the written units,
// the second pass for units still incompatible, the summary and the verdict.
#include <firmware/jox_sw_manager_entry.h>
#include "runs/jox_upgrade_marker_p.h"
#include "runs/upgrade_result_registry_p.h"
#include "runs/upgraded_ids_p.h"

#include "log_p.h"
#include "progress/monitor_log_p.h"
#include "progress/monitor_print_p.h"

#include <core/connection/connection_entry.h>
#include <core/jox_config_manager.h>
#include <runtime/iconnection_manager_ext.h>

namespace JOX {

namespace {

using detail::monitorLog;
using detail::printAndLog;

constexpr std::uint32_t noUnit = 65530;
constexpr std::uint16_t anyHardwareVersion = 0xFFFF;
constexpr std::uint16_t anyVendor = 0xFFFE;
constexpr int passes = 2;

} // namespace

bool JOXSWManagerEntry::upgradeAllUnits(bool forced)
{
    JOXUpgradeMarker marker;
    // An exception here has no unit to book: the operation fails.
    return guarded(noUnit, [&] { return upgradeAll(forced); });
}

bool JOXSWManagerEntry::upgradeSupportedTypes(bool forced, const std::vector<std::uint32_t>& idFilter)
{
    bool result = true;
    for (const auto& [vendorId, types] : JOXConfigManager::getSupportedHWTypes()) {
        for (const std::uint16_t hwType : types) {
            HardwareTypeUpgrade type;
            type.vendorId = vendorId;
            type.hwType = hwType;
            type.hwVersion = anyHardwareVersion;
            type.forced = forced;
            type.idFilter = idFilter;
            if (!findFirmwareFiles(vendorId, hwType, anyHardwareVersion, type.firmwarePath, type.conditionalPath))
                continue;
            if (!upgradeHardwareType(type))
                result = false;
        }
    }
    return result;
}

void JOXSWManagerEntry::waitForWrittenUnits()
{
    printAndLog("Waiting for modules to re-connect...");
    for (std::uint32_t poll = 0; poll < timings_.reconnectPolls; ++poll) {
        timings_.clock->sleepFor(timings_.reconnectPollPause);
        bool waiting = false;
        for (const std::uint32_t id : getUpgradedIds()) {
            std::shared_ptr<ConnectionEntry> entry;
            if (connectionManager_ == nullptr || !connectionManager_->getConnectionEntry(entry, id) || !entry) {
                JOX_LOG(LogLevel::Info, "Element: " << id << " not connected, let's wait...");
                waiting = true;
            } else if (entry->getSWStatus() == 0) {
                JOX_LOG(LogLevel::Info, "Element: " << id << " still in bootloader state, let's wait...");
                waiting = true;
            }
            if (waiting)
                break;
        }
        if (!waiting)
            break;
        printAndLog(".");
    }
    monitorLog(".");
}

bool JOXSWManagerEntry::takeIncompatibleUnits(int pass, std::uint64_t operationStart,
                                              std::vector<std::uint32_t>& filter)
{
    UpgradeResultRegistry& registry = UpgradeResultRegistry::getInstance();
    filter.clear();
    std::shared_ptr<ConnectionEntry[]> units;
    std::uint16_t count = 0;
    if (connectionManager_ != nullptr)
        connectionManager_->getIncompatibleUnits(units, count, anyVendor);
    if (count == 0 || !units) {
        JOX_LOG(LogLevel::Info, "1st iteration of Upgrade done correctly.");
        return false;
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint32_t id = units[i].getElementId();
        removeUpgradedId(id);
        if (pass + 1 < passes) {
            monitorLog("Module: " + std::to_string(id) + " have incompatible version - upgrade will be performed again.");
            registry.removeResult(id);
            filter.push_back(id);
            continue;
        }
        // No third pass: the unit ends this operation as a failure, with the
        // reason of its own failure when it has one.
        monitorLog("Module: " + std::to_string(id) + " still has an incompatible version.");
        const auto booked = registry.bookedAfter(operationStart);
        const auto own = booked.find(id);
        if (own == booked.end() || own->second)
            registry.addResult(id, false, "Firmware version still incompatible after the second pass.");
    }
    return true;
}

bool JOXSWManagerEntry::upgradeAll(bool forced)
{
    UpgradeResultRegistry& registry = UpgradeResultRegistry::getInstance();
    const std::uint64_t operationStart = registry.lastBooking();
    unbookedFailure_ = false;
    bool result = true;
    std::vector<std::uint32_t> filter;
    for (int pass = 0; pass < passes; ++pass) {
        if (pass == 1)
            monitorLog("During previous iteration of upgrade something went wrong, operation will be repeated - "
                       "this is " +
                       std::to_string(pass) + " iteration.");
        if (!upgradeSupportedTypes(forced, filter))
            result = false;
        waitForWrittenUnits();
        if (!takeIncompatibleUnits(pass, operationStart, filter))
            break;
    }

    printSummary();

    bool allBookedSucceeded = true;
    for (const auto& [id, success] : registry.bookedAfter(operationStart))
        allBookedSucceeded = allBookedSucceeded && success;
    const bool verdict = !unbookedFailure_ && allBookedSucceeded;
    if (!result) {
        JOX_LOG(LogLevel::Info, "Some of the operations were failed, but let's check if re-trying didn't fix it");
        if (verdict)
            JOX_LOG(LogLevel::Info, "All upgrades were successful, let's update result to TRUE.");
    }
    return verdict;
}

void JOXSWManagerEntry::printSummary()
{
    const std::vector<std::uint32_t> ids = getUpgradedIds();
    printAndLog("Upgraded " + std::to_string(ids.size()) + " number of elements total. ");
    if (!ids.empty()) {
        printAndLog("Upgraded IDs : ");
        for (const std::uint32_t id : ids)
            printAndLog(std::to_string(id) + "...");
    }
    monitorLog("");
    monitorLog("-------------SUMMARY-------------");
    printAndLog(UpgradeResultRegistry::getInstance().getResultsText());
}

} // namespace JOX
