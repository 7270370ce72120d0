/*
 * Runs firmware upgrades for one connected unit or for a whole hardware type and books outcomes in
 * UpgradeResultRegistry. A single unit goes through upgradeUnit: file check, start of the upgrade,
 * bootloader write, then the conditional firmware if there is one. A hardware type takes the units
 * already in their bootloader first, then the running ones, which pass through upgradeUnit as
 * well. Booking numbers noted before a step tell afterwards what that step booked, so that a
 * failure without a booking is still recorded. Exceptions are turned into failures, so one unit's
 * trouble does not stop the others.
 */
#include "agents/dfu_agent_p.h"
#include <firmware/jox_sw_manager_entry.h>
#include "runs/jox_upgrade_marker_p.h"
#include "progress/progress_monitor_slot_p.h"
#include "agents/sw_agent_p.h"
#include "runs/upgrade_result_registry_p.h"
#include "runs/upgrade_run_book_p.h"
#include "runs/upgraded_ids_p.h"

#include "log_p.h"
#include "progress/monitor_log_p.h"
#include "progress/progress_p.h"
#include "runs/entry_p.h"

#include <core/connection/connection_entry.h>
#include <core/file/file_helpers.h>
#include <core/jox_config_manager.h>
#include <runtime/iconnection_manager_ext.h>

#include <algorithm>
#include <map>
#include <set>

namespace JOX {

namespace {

using detail::monitorLog;

/// The DFU agent's upgrade of every unit of a type in its bootloader.
DFUAgent::BootloaderUpgrade bootloaderUpgradeOf(std::uint16_t vendorId, std::uint16_t hwType, std::uint16_t hwVersion,
                                                const std::string& firmwarePath, bool forced)
{
    // Fields not set here keep their defaults, which describe a pass over all units of the type;
    // upgradeUnit narrows the request to one unit afterwards.
    DFUAgent::BootloaderUpgrade request;
    request.vendorId = vendorId;
    request.hwType = hwType;
    request.hwVersion = hwVersion;
    request.productNames = bootloaderProductNames(hwType);
    request.firmwarePath = firmwarePath;
    request.forced = forced;
    return request;
}

} // namespace

// The names by which a type's bootloader is looked for. Type 3 lists its own name ahead of the
// generic one, and a type without an entry gets an empty list.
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

// The agent is built from the member timings_ because the parameter has been moved from by then.
// Members are initialised in the order of their declaration, so timings_ must stay declared before
// dfuAgent_. The publication must stay ahead of the others for the destructor's order to hold.
JOXSWManagerEntry::JOXSWManagerEntry(IProgressMonitor* monitor, IConnectionManagerExt* connectionManager,
                                     UpgradeTimings timings, std::unique_ptr<IUsbBootloaderFinder> usb)
    : publication_(monitor), timings_(std::move(timings)),
      dfuAgent_(std::make_unique<DFUAgent>(processUpgradeBook(), std::move(usb), timings_)), connectionManager_(connectionManager)
{
    dfuAgent_->usb().initialize();
    // An exception from the connection manager is logged and the entry still comes into being; a
    // null manager is allowed and leaves only the bootloader path.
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
    // An exception leaving a destructor would end the program, so it is caught here and the
    // remaining teardown still runs.
    try {
        if (connectionManager_ != nullptr)
            connectionManager_->release();
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    }
    clearUpgradedIds();
    // The USB side is reached through the agent, so it is shut down before the agent is dropped.
    dfuAgent_->usb().destroy();
    dfuAgent_.reset();
    // The publication ends last, with the entry.
}

IProgressMonitor* JOXSWManagerEntry::getProgressMonitor()
{
    return ProgressMonitorSlot::published();
}

// Runs an operation and turns any exception into false. The exception is booked for the unit
// unless elementId is AnyUnit, which names no unit to book for. Calls may nest, as when
// upgradeElement reaches upgradeUnit: the inner call catches first, so an exception is booked
// once.
bool JOXSWManagerEntry::guarded(std::uint32_t elementId, const std::function<bool()>& operation)
{
    // An exception must not end the worker thread (and the program): it is
    // the unit's failure.
    try {
        return operation();
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
        detail::withMonitor([&](IProgressMonitor& monitor) { monitor.log(std::string("Exception: ") + e.what()); });
        if (elementId != DFUAgent::AnyUnit)
            UpgradeResultRegistry::getInstance().addResult(elementId, false, std::string("Exception: ") + e.what());
    } catch (...) {
        JOX_LOG(LogLevel::Error, "Unexpected exception!");
        detail::withMonitor([](IProgressMonitor& monitor) { monitor.log("Unexpected exception!"); });
        if (elementId != DFUAgent::AnyUnit)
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
    // The report is shown whether or not files were found, so the user also sees the lines of a
    // failed search.
    for (const std::string& line : report)
        monitorLog(line);
    return found;
}

std::shared_ptr<ConnectionEntry> JOXSWManagerEntry::connectedUnit(std::uint32_t elementId)
{
    std::shared_ptr<IUnitProxy> proxy;
    // Stays null when there is no manager, no proxy for the ID or no connection entry behind the
    // proxy; these cases share one message. Nothing is booked here, and both callers return false
    // on null.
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
    // Declared outside the guarded call so that it lives until the result, and any booking made
    // for an exception, is complete.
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
        // A conditional file is written on its own, without the version and file checks of
        // upgradeUnit. `validation` matters only on this path and `forced` only on the other.
        if (conditional)
            return upgradeConditional(description->getVendorId(), elementId, file, validation);
        // The empty conditional path tells upgradeUnit that no conditional firmware follows.
        return upgradeUnit(description->getVendorId(), elementId, description->getHWType(),
                           description->getHWVersion(), file, "", forced);
    });
}

bool JOXSWManagerEntry::upgradeConditional(std::uint16_t vendorId, std::uint32_t elementId, const std::string& path,
                                           bool validation)
{
    // An exception leaves this false and ends at the booking below like an ordinary failure, so
    // each call books one result. The exception's own text goes to the log only, while the
    // registry gets the general reason.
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
    // The unit has just been given new firmware and must be connected again before the conditional
    // firmware can be sent to it. If that fails, the unit is booked as failed although its main
    // firmware was written, and the reason says which part is missing.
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
    // Noted before anything is done, so that the end of the method can tell this run's bookings
    // from older ones. If the number is 7 here, only a booking of this unit after 7 counts;
    // without one, a failure is booked there with a general reason.
    const std::uint64_t before = registry.lastBooking();
    const bool result = guarded(elementId, [&] {
        if (isAlreadyUpgraded(elementId)) {
            JOX_LOG(LogLevel::Info, "Ignoring element " << elementId << ". already upgraded.");
            // Written earlier in this operation: its booking tells how.
            return registry.isSuccessful(elementId);
        }
        // Before the unit leaves its application: a file that cannot be
        // written must not strand it in its bootloader.
        if (std::string unusable; !DFUAgent::checkFirmwareFile(vendorId, hwType, firmwarePath, unusable)) {
            monitorLog(unusable + " Unit " + std::to_string(elementId) + " was left as it is.");
            registry.addResult(elementId, false, unusable);
            return false;
        }
        // Up to date is a success with nothing written, and an unsupported version or a missing
        // element ends the attempt. The other answers go on to the bootloader write, including an
        // unclear refusal, since the unit may be in its bootloader all the same; the request below
        // waits for it.
        switch (SWAgent::startUpgrade(processUpgradeBook(), connectionManager_, elementId, forced, timings_)) {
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
        DFUAgent::BootloaderUpgrade request = bootloaderUpgradeOf(vendorId, hwType, hwVersion, firmwarePath, forced);
        // From here the request is narrowed from all units of the type to this one: a single unit
        // is expected, it is waited for, and its ID is passed along.
        request.upgradedIds = &written;
        request.singleUnitExpected = true;
        request.waitForUnit = true;
        request.requestedId = elementId;
        bool upgraded = dfuAgent_->upgrade(connectionManager_, request);
        // The conditional firmware follows only a successful main write, and its result then
        // replaces that of the write.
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

bool JOXSWManagerEntry::upgradeBootloaderUnits(const HardwareTypeUpgrade& type, std::vector<std::uint32_t>& written,
                                               bool& bootloaderUnits)
{
    UpgradeResultRegistry& registry = UpgradeResultRegistry::getInstance();
    monitorLog("");
    monitorLog("Searching for elements IN BOOT state for type: " + std::to_string(type.hwType) + " (" +
               JOXConfigManager::getUnitDescription(type.vendorId, type.hwType) + ").");
    // The pass reports only a bool, so the bookings made after this number tell whether units were
    // handled and whether a failure was among them.
    const std::uint64_t beforeBootloaderPass = registry.lastBooking();
    bool result = true;
    DFUAgent::BootloaderUpgrade request =
        bootloaderUpgradeOf(type.vendorId, type.hwType, type.hwVersion, type.firmwarePath, type.forced);
    request.upgradedIds = &written;
    if (!dfuAgent_->upgrade(connectionManager_, request)) {
        result = false;
        // A failed pass that booked no failure, for example one with only successes booked, would
        // not show in the registry; the flag keeps it from being lost.
        if (!detail::failureBookedAfter(beforeBootloaderPass))
            unbookedFailure_ = true;
    }
    // Taken from the bookings and not from `written`, because a unit whose upgrade failed was in
    // its bootloader too.
    bootloaderUnits = !registry.bookedAfter(beforeBootloaderPass).empty();
    if (!bootloaderUnits)
        monitorLog("There are no elements in bootloader state for upgrade.");
    return result;
}

bool JOXSWManagerEntry::upgradeListedUnit(const HardwareTypeUpgrade& type, const ConnectionEntry& unit,
                                          const VersionInfo& fileVersion)
{
    UpgradeResultRegistry& registry = UpgradeResultRegistry::getInstance();
    const std::uint32_t id = unit.getElementId();
    // Catches what is thrown outside upgradeUnit's own guard, such as by the version comparison,
    // and books it for this unit so that the caller's loop can go on.
    try {
        if (isAlreadyUpgraded(id)) {
            // Written (or refused for good) earlier in this operation: its
            // booking stands.
            JOX_LOG(LogLevel::Info, "Ignoring element " << id << ". already upgraded.");
            return registry.isSuccessful(id);
        }
        // Compared without contacting the unit, using the version from the list. A match is booked
        // as a success, since the unit needs nothing; `forced` skips the comparison and writes
        // anyway.
        if (!type.forced && unit.getVersion().matchesWithWildcards(fileVersion)) {
            monitorLog("Available FIRMWARE version is already installed. Use \"Forced\" flag to overwrite.");
            registry.addResult(id, true, "Firmware up to date");
            return true;
        }
        return upgradeUnit(type.vendorId, id, type.hwType, type.hwVersion, type.firmwarePath, type.conditionalPath,
                           type.forced);
    } catch (const std::exception& e) {
        monitorLog(e.what());
        registry.addResult(id, false, e.what());
        return false;
    }
}

bool JOXSWManagerEntry::upgradeRunningUnits(const HardwareTypeUpgrade& type, const VersionInfo& fileVersion,
                                            bool bootloaderUnits)
{
    const std::string typeText = std::to_string(type.hwType);
    monitorLog("");
    JOX_LOG(LogLevel::Info, "CHECKING ELEMENTS WITH JOX interface active.");
    std::shared_ptr<ConnectionEntry[]> units;
    std::uint16_t count = 0;
    if (connectionManager_ != nullptr)
        connectionManager_->getConnectedUnits(units, type.vendorId, type.hwType, type.hwVersion, count);
    // Having no running units is no failure, so the answer is true. The request to plug devices in
    // is shown only when the bootloader pass found none either.
    if (count == 0 || !units) {
        monitorLog("There are no elements of type " + typeText +
                   " connected with Active JOX Protocol. This HW upgrade will terminate.");
        if (!bootloaderUnits)
            monitorLog("Please plug-in all devices and run this installer again...");
        return true;
    }
    monitorLog("JOXSWManager: Found " + std::to_string(count) + " element(s) total of type " + typeText + " (" +
               JOXConfigManager::getUnitDescription(type.vendorId, type.hwType) + "). Connected through Vexo.");
    // Counted over the whole list before any unit is written, so that the first unit with a shared
    // ID is refused as well. For the IDs 5, 7, 5 the count of 5 is 2: both its units are left
    // alone, and only 7 is upgraded.
    std::map<std::uint32_t, std::size_t> listed;
    for (std::uint16_t i = 0; i < count; ++i)
        ++listed[units[i].getElementId()];
    bool result = true;
    std::set<std::uint32_t> refused;
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint32_t id = units[i].getElementId();
        // An empty filter lets every unit through. The filter comes before the test for shared
        // IDs, so a shared ID that was not asked for is neither booked nor counted as a failure.
        if (!type.idFilter.empty() && std::find(type.idFilter.begin(), type.idFilter.end(), id) == type.idFilter.end())
            continue;
        if (listed[id] > 1) {
            // Requests to the ID would reach either unit: neither is written.
            if (refused.insert(id).second)
                refuseSharedId(id, listed[id]);
            result = false;
            continue;
        }
        // A failure is remembered and the loop goes on, so the remaining units still get their
        // upgrade.
        if (!upgradeListedUnit(type, units[i], fileVersion))
            result = false;
    }
    return result;
}

void JOXSWManagerEntry::refuseSharedId(std::uint32_t elementId, std::size_t units)
{
    // Booked once per ID, however many units share it, because the registry is addressed by ID and
    // cannot tell them apart.
    const std::string reason = "ID " + std::to_string(elementId) + " is shared by " + std::to_string(units) +
                               " units: none of them was upgraded. Give each unit its own ID first.";
    monitorLog("Element " + std::to_string(elementId) + " upgrade - Not performed. " + reason);
    UpgradeResultRegistry::getInstance().addResult(elementId, false, reason);
}

bool JOXSWManagerEntry::upgradeHardwareType(const HardwareTypeUpgrade& type)
{
    try {
        VersionInfo fileVersion;
        // A name that does not parse leaves a freshly constructed version, so no partly filled one
        // reaches the comparison with the units.
        if (!JOXConfigManager::parseFirmwareFileName(fileNameOf(type.firmwarePath), fileVersion))
            fileVersion = VersionInfo{};
        std::vector<std::uint32_t> written;
        bool bootloaderUnits = false;
        bool result = upgradeBootloaderUnits(type, written, bootloaderUnits);
        // Only units written in the bootloader pass are handled here; running units get their
        // conditional firmware inside upgradeUnit. One failure does not keep the others from their
        // turn.
        if (!type.conditionalPath.empty())
            for (const std::uint32_t id : written)
                if (!upgradeWrittenUnit(type.vendorId, id, type.conditionalPath))
                    result = false;
        // The call stands before `result` on purpose: the other way round, a failure in the
        // bootloader pass would short-circuit the expression and the running units would be
        // skipped.
        return upgradeRunningUnits(type, fileVersion, bootloaderUnits) && result;
    } catch (const std::exception& e) {
        monitorLog(e.what());
        // An exception that arrives here belongs to no single unit, so it is kept in the flag and
        // not booked under an ID.
        unbookedFailure_ = true;
        return false;
    }
}

} // namespace JOX
