#include <firmware/dfu_agent.h>
#include <firmware/jox_sw_manager_entry.h>
#include <firmware/jox_upgrade_marker.h>
#include <firmware/progress_monitor_slot.h>
#include <firmware/sw_agent.h>
#include <firmware/upgrade_result_registry.h>
#include <firmware/upgraded_ids.h>

#include "log_p.h"
#include "progress/monitor_log_p.h"
#include "progress/progress_p.h"
#include "runs/entry_p.h"

#include <core/connection/connection_entry.h>
#include <core/file/file_helpers.h>
#include <core/jox_config_manager.h>
#include <runtime/iconnection_manager_ext.h>

#include <algorithm>

namespace JOX {

namespace {

using detail::monitorLog;

constexpr std::uint32_t anyUnit = 65530;

} // namespace

std::vector<std::string> bootloaderProductNames(std::uint16_t hwType)
{
    static const std::string generic = "_bootloader_atxmega256a3u";
    switch (hwType) {
    case 1: return {"_vorda"};
    case 2:
    case 5:
    case 8:
    case 9:
    case 13:
    case 14:
    case 18: return {generic};
    case 3: return {"_tolvi_bootloader_atxmega256a3u", generic};
    case 11: return {"vtQuorrel"};
    case 12: return {"vtRandel"};
    case 15: return {"vt52"};
    case 16: return {"vtLuvern"};
    case 17: return {"vt54"};
    case 19: return {"vtPoskal"};
    case 20: return {"vtMeldra"};
    case 24: return {"vtCrestor"};
    default: return {};
    }
}

JOXSWManagerEntry::JOXSWManagerEntry(IProgressMonitor* monitor, IConnectionManagerExt* connectionManager,
                                     UpgradeTimings timings, std::unique_ptr<IUsbBootloaderFinder> usb)
    : publication_(monitor), timings_(std::move(timings)),
      dfuAgent_(std::make_unique<DFUAgent>(std::move(usb), timings_)), connectionManager_(connectionManager)
{
    dfuAgent_->usb().initialize();
    try {
        if (connectionManager_ != nullptr) {
            // No unit found at start is no failure: units come and go.
            (void)connectionManager_->setup(0, 0, nullptr, 0);
            (void)connectionManager_->start();
        }
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    }
}

JOXSWManagerEntry::~JOXSWManagerEntry()
{
    try {
        if (connectionManager_ != nullptr)
            connectionManager_->release();
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    }
    clearUpgradedIds();
    dfuAgent_->usb().destroy();
    dfuAgent_.reset();
    // The publication ends last, with the entry.
}

IProgressMonitor* JOXSWManagerEntry::getProgressMonitor()
{
    return ProgressMonitorSlot::published();
}

bool JOXSWManagerEntry::guarded(std::uint32_t elementId, const std::function<bool()>& operation)
{
    // An exception must not end the worker thread (and the program): it is
    // the unit's failure.
    try {
        return operation();
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
        detail::withMonitor([&](IProgressMonitor& monitor) { monitor.log(std::string("Exception: ") + e.what()); });
        if (elementId != anyUnit)
            UpgradeResultRegistry::getInstance().addResult(elementId, false, std::string("Exception: ") + e.what());
    } catch (...) {
        JOX_LOG(LogLevel::Error, "Unexpected exception!");
        detail::withMonitor([](IProgressMonitor& monitor) { monitor.log("Unexpected exception!"); });
        if (elementId != anyUnit)
            UpgradeResultRegistry::getInstance().addResult(elementId, false, "Unexpected exception!");
    }
    return false;
}

bool JOXSWManagerEntry::findFirmwareFiles(std::uint16_t vendorId, std::uint16_t hwType, std::uint16_t hwVersion,
                                          std::string& firmwarePath, std::string& conditionalPath)
{
    std::vector<std::string> report;
    const bool found =
        JOXConfigManager::getFirmwareFiles(vendorId, hwType, hwVersion, firmwarePath, conditionalPath, report);
    for (const std::string& line : report)
        monitorLog(line);
    return found;
}

std::shared_ptr<ConnectionEntry> JOXSWManagerEntry::connectedUnit(std::uint32_t elementId)
{
    std::shared_ptr<IUnitProxy> proxy;
    std::shared_ptr<ConnectionEntry> description;
    if (connectionManager_ != nullptr && connectionManager_->getProxy(proxy, elementId) && proxy)
        description = proxy->getConnectionEntry();
    if (!description) {
        JOX_LOG(LogLevel::Error, "No element connected, id: " << elementId);
        detail::withMonitor([](IProgressMonitor& monitor) { monitor.addResult("No element connected with that ID."); });
    }
    return description;
}

bool JOXSWManagerEntry::upgradeElement(std::uint32_t elementId, bool forced)
{
    JOXUpgradeMarker marker;
    return guarded(elementId, [&] {
        const std::shared_ptr<ConnectionEntry> description = connectedUnit(elementId);
        if (!description)
            return false;
        std::string firmwarePath;
        std::string conditionalPath;
        if (!findFirmwareFiles(description->getVendorId(), description->getHWType(), description->getHWVersion(),
                               firmwarePath, conditionalPath)) {
            JOX_LOG(LogLevel::Error, "No firmware file found for id: " << elementId);
            UpgradeResultRegistry::getInstance().addResult(elementId, false, "No firmware file found.");
            return false;
        }
        return upgradeUnit(description->getVendorId(), elementId, description->getHWType(),
                           description->getHWVersion(), firmwarePath, conditionalPath, forced);
    });
}

bool JOXSWManagerEntry::upgradeElementWithFile(std::uint32_t elementId, std::string file, bool forced,
                                               bool conditional, bool validation)
{
    JOXUpgradeMarker marker;
    return guarded(elementId, [&] {
        const std::shared_ptr<ConnectionEntry> description = connectedUnit(elementId);
        if (!description)
            return false;
        if (conditional)
            return upgradeConditional(description->getVendorId(), elementId, file, validation);
        return upgradeUnit(description->getVendorId(), elementId, description->getHWType(),
                           description->getHWVersion(), file, "", forced);
    });
}

bool JOXSWManagerEntry::upgradeConditional(std::uint16_t vendorId, std::uint32_t elementId, const std::string& path,
                                           bool validation)
{
    bool written = false;
    try {
        written = dfuAgent_->upgradeConditional(connectionManager_, path, elementId, vendorId, validation);
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    }
    UpgradeResultRegistry::getInstance().addResult(elementId, written,
                                                   written ? "" : "Conditional firmware upgrade failed.");
    return written;
}

bool JOXSWManagerEntry::upgradeWrittenUnit(std::uint16_t vendorId, std::uint32_t elementId,
                                           const std::string& conditionalPath)
{
    try {
        SWAgent::connect(connectionManager_, elementId, timings_);
    } catch (const std::exception& e) {
        UpgradeResultRegistry::getInstance().addResult(elementId, false,
                                                       std::string(e.what()) + " Conditional firmware not written.");
        return false;
    }
    return upgradeConditional(vendorId, elementId, conditionalPath, true);
}

bool JOXSWManagerEntry::upgradeUnit(std::uint16_t vendorId, std::uint32_t elementId, std::uint16_t hwType,
                                    std::uint16_t hwVersion, const std::string& firmwarePath,
                                    const std::string& conditionalPath, bool forced)
{
    UpgradeResultRegistry& registry = UpgradeResultRegistry::getInstance();
    const std::uint64_t before = registry.lastBooking();
    const bool result = guarded(elementId, [&] {
        if (isAlreadyUpgraded(elementId)) {
            JOX_LOG(LogLevel::Info, "Ignoring element " << elementId << ". already upgraded.");
            // Written earlier in this operation: its booking tells how.
            return registry.isSuccessful(elementId);
        }
        switch (SWAgent::startUpgrade(connectionManager_, elementId, forced, timings_)) {
        case SWAgent::Start::UpToDate:
            return true;
        case SWAgent::Start::VersionUnsupported:
        case SWAgent::Start::NoElement:
            return false;
        case SWAgent::Start::InBootloader:
        case SWAgent::Start::Started:
        case SWAgent::Start::RefusedUnclear:
            break;
        }
        std::vector<std::uint32_t> written;
        bool upgraded = dfuAgent_->upgrade(vendorId, connectionManager_, bootloaderProductNames(hwType), firmwarePath,
                                           hwType, hwVersion, &written, forced, true, true, elementId);
        if (upgraded && !conditionalPath.empty())
            upgraded = upgradeWrittenUnit(vendorId, elementId, conditionalPath);
        return upgraded;
    });
    // A failure that booked nothing (a missing firmware file) is still this
    // unit's failure.
    if (!result && !detail::unitBookedAfter(elementId, before))
        registry.addResult(elementId, false, "Upgrade not performed.");
    return result;
}

bool JOXSWManagerEntry::upgradeHardwareType(std::uint16_t vendorId, std::uint16_t hwType, std::uint16_t hwVersion,
                                            const std::string& firmwarePath, const std::string& conditionalPath,
                                            bool forced, const std::vector<std::uint32_t>& idFilter)
{
    UpgradeResultRegistry& registry = UpgradeResultRegistry::getInstance();
    bool result = true;
    try {
        const std::string description = JOXConfigManager::getUnitDescription(vendorId, hwType);
        const std::string typeText = std::to_string(hwType);
        VersionInfo fileVersion;
        if (!JOXConfigManager::parseFirmwareFileName(fileNameOf(firmwarePath), fileVersion))
            fileVersion = VersionInfo{};
        monitorLog("");
        monitorLog("Searching for elements IN BOOT state for type: " + typeText + " (" + description + ").");

        const std::uint64_t beforeBootloaderPass = registry.lastBooking();
        std::vector<std::uint32_t> written;
        if (!dfuAgent_->upgrade(vendorId, connectionManager_, bootloaderProductNames(hwType), firmwarePath, hwType,
                                hwVersion, &written, forced, false, false, anyUnit)) {
            result = false;
            if (!detail::failureBookedAfter(beforeBootloaderPass))
                unbookedFailure_ = true;
        }
        const bool bootloaderUnits = !registry.bookedAfter(beforeBootloaderPass).empty();
        if (!bootloaderUnits)
            monitorLog("There are no elements in bootloader state for upgrade.");

        if (!conditionalPath.empty())
            for (const std::uint32_t id : written)
                if (!upgradeWrittenUnit(vendorId, id, conditionalPath))
                    result = false;

        monitorLog("");
        JOX_LOG(LogLevel::Info, "CHECKING ELEMENTS WITH JOX interface active.");
        std::shared_ptr<ConnectionEntry[]> units;
        std::uint16_t count = 0;
        if (connectionManager_ != nullptr)
            connectionManager_->getConnectedUnits(units, vendorId, hwType, hwVersion, count);
        if (count == 0 || !units) {
            monitorLog("There are no elements of type " + typeText +
                       " connected with Active JOX Protocol. This HW upgrade will terminate.");
            if (!bootloaderUnits)
                monitorLog("Please plug-in all devices and run this installer again...");
            return result;
        }
        monitorLog("JOXSWManager: Found " + std::to_string(count) + " element(s) total of type " + typeText + " (" +
                   description + "). Connected through Vexo.");
        for (std::uint16_t i = 0; i < count; ++i) {
            const ConnectionEntry& unit = units[i];
            const std::uint32_t id = unit.getElementId();
            try {
                if (!idFilter.empty() && std::find(idFilter.begin(), idFilter.end(), id) == idFilter.end())
                    continue;
                if (isAlreadyUpgraded(id)) {
                    // Written (or refused for good) earlier in this
                    // operation: its booking stands.
                    JOX_LOG(LogLevel::Info, "Ignoring element " << id << ". already upgraded.");
                    if (!registry.isSuccessful(id))
                        result = false;
                    continue;
                }
                if (!forced && unit.getVersion().matchesWithWildcards(fileVersion)) {
                    monitorLog("Available FIRMWARE version is already installed. Use \"Forced\" flag to overwrite.");
                    registry.addResult(id, true, "Firmware up to date");
                    continue;
                }
                if (!upgradeUnit(vendorId, id, hwType, hwVersion, firmwarePath, conditionalPath, forced))
                    result = false;
            } catch (const std::exception& e) {
                monitorLog(e.what());
                registry.addResult(id, false, e.what());
                result = false;
            }
        }
    } catch (const std::exception& e) {
        monitorLog(e.what());
        unbookedFailure_ = true;
        return false;
    }
    return result;
}

} // namespace JOX
