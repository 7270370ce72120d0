#include <firmware/dfu_agent.h>
#include <firmware/dfu_configurator.h>
#include <firmware/jox_minor_upgrade.h>
#include <firmware/libusb_bootloader_finder.h>
#include <firmware/runtime_dfu_connection_manager.h>
#include <firmware/runtime_dfu_element.h>
#include <firmware/upgrade_result_registry.h>
#include <firmware/upgraded_ids.h>

#include "log_p.h"
#include "progress/monitor_log_p.h"
#include "progress/monitor_print_p.h"

#include <core/connection/connection_entry.h>
#include <core/file/file_helpers.h>
#include <core/jox_config_manager.h>
#include <runtime/iconnection_manager.h>

#include <algorithm>
#include <set>

namespace JOX {

namespace {

using detail::monitorLog;
using detail::printAndLog;

constexpr std::uint32_t anyUnit = 65530;
constexpr const char* oldBootloaderStem = "_tolvi_bootloader_atxmega256a3u";

/// The types of vendor 1 whose bootloader is reached only through the
/// connection pool (MCU types 2 and 3): no USB search, longer wait.
bool poolOnlyType(std::uint16_t vendorId, std::uint16_t hwType)
{
    static constexpr std::uint16_t types[] = {1, 11, 12, 15, 16, 17, 19, 20, 21, 22, 23, 24};
    return vendorId == JOXConfigManager::ownVendorId && std::find(std::begin(types), std::end(types), hwType) != std::end(types);
}

bool runsBootloader(const ConnectionEntry& entry)
{
    const VersionInfo version = entry.getVersion();
    return (version.major == 0xFFFF && version.minor == 0xFFFF) || entry.getSWStatus() == 0;
}

using UsbList = std::vector<std::unique_ptr<IUsbBootloader>>;

void release(UsbList& list)
{
    for (auto& usb : list)
        usb->stop();
    list.clear();
}

} // namespace

DFUAgent::DFUAgent(std::unique_ptr<IUsbBootloaderFinder> usb, UpgradeTimings timings)
    : maxAttempts(timings.flashAttempts), usb_(usb ? std::move(usb) : std::make_unique<LibusbBootloaderFinder>()),
      timings_(std::move(timings))
{
}

DFUAgent::~DFUAgent() = default;

void DFUAgent::prepare(DFUConfigurator& configurator) const
{
    configurator.device().clock = timings_.clock;
    configurator.device().timings = timings_.dfu;
}

bool DFUAgent::upgrade(std::uint16_t vendorId, IConnectionManager* manager, std::vector<std::string> productNames,
                       std::string firmwarePath, std::uint16_t hwType, std::uint16_t hwVersion,
                       std::vector<std::uint32_t>* upgradedIds, bool forced, bool singleUnitExpected,
                       bool waitForUnit, std::uint32_t requestedId)
{
    detail::monitorPrint("");
    JOX_LOG(LogLevel::Info, "");
    JOX_TRACE_SCOPE("JOX::DFUAgent::upgrade", LogLevel::Info);
    if (!fileExists(firmwarePath)) {
        JOX_LOG(LogLevel::Error, "FILE: " << firmwarePath << " doesn't EXIST!");
        printAndLog("FIRMWARE FILE: " + firmwarePath + " doesn't EXIST! ");
        return false;
    }
    const bool usbSearch = !poolOnlyType(vendorId, hwType);
    const std::uint32_t passLimit = usbSearch ? timings_.usbSearchPasses : timings_.poolSearchPasses;

    UsbList searchList;
    UsbList usbUnits;
    std::set<std::uint32_t> poolIds;
    bool requestedMissing = false;
    for (std::uint32_t pass = 0;;) {
        printAndLog(".");
        timings_.clock->sleepFor(timings_.searchPassPause);
        if (pass >= passLimit) {
            if (requestedId != anyUnit) {
                monitorLog("Requested ID: " + std::to_string(requestedId) + " not connected, upgrade won't be performed.");
                requestedMissing = true;
            }
            break;
        }
        ++pass;

        if (usbSearch) {
            JOX_LOG(LogLevel::Info, "Checking USB factory...");
            if (productNames.empty()) {
                const std::string rule(53, '-');
                JOX_LOG(LogLevel::Error, rule);
                JOX_LOG(LogLevel::Error, "Trying to get USB handle, but no product it is given!");
                JOX_LOG(LogLevel::Error, rule);
            }
            release(searchList);
            searchList = usb_->find(productNames);
            JOX_LOG(LogLevel::Info, "Checking USB factory...DONE");
        }

        if (requestedId != anyUnit && !searchList.empty()) {
            UsbList kept;
            bool found = false;
            for (auto& usb : searchList) {
                if (found) {
                    JOX_LOG(LogLevel::Info, "Deleting interface...");
                    usb->stop();
                    continue;
                }
                if (readElementId(*usb) != requestedId) {
                    JOX_LOG(LogLevel::Info, "ID not found...clearing...");
                    usb->stop();
                    continue;
                }
                monitorLog("Requested element found. Connected through USB.");
                kept.push_back(std::move(usb));
                found = true;
            }
            searchList = std::move(kept);
            if (found) {
                usbUnits = std::move(searchList);
                break;
            }
        }

        JOX_LOG(LogLevel::Info, "Checking Vexo connection pool...");
        if (requestedId == anyUnit) {
            std::shared_ptr<ConnectionEntry[]> units;
            std::uint16_t count = 0;
            if (manager != nullptr)
                manager->getConnectedUnits(units, vendorId, hwType, hwVersion, count);
            JOX_LOG(LogLevel::Info, "Checking Vexo connection pool...DONE");
            for (std::uint16_t i = 0; i < count && units; ++i) {
                if (!runsBootloader(units[i]))
                    continue;
                poolIds.insert(units[i].getElementId());
                JOX_LOG(LogLevel::Info, "Found element in bootloader connected through Vexo compatible frame, ID: "
                                            << units[i].getElementId());
            }
        } else if (manager != nullptr) {
            std::shared_ptr<IUnitProxy> proxy;
            if (manager->getProxy(proxy, requestedId) && proxy) {
                if (const auto entry = proxy->getConnectionEntry()) {
                    if (entry->getSWStatus() == 0)
                        poolIds.insert(requestedId);
                    else
                        JOX_LOG(LogLevel::Info, "Unit available, but not in bootloader state - ID: "
                                                    << entry->getElementId()
                                                    << ", Boot state: " << int{entry->getSWStatus()});
                }
            }
        }
        if (!poolIds.empty() || !waitForUnit) {
            usbUnits = std::move(searchList);
            break;
        }
        JOX_LOG(LogLevel::Info, "Clearing results from USB factory....");
        release(searchList);
    }

    if (singleUnitExpected && (usbUnits.size() > 1 || poolIds.size() > 1)) {
        monitorLog("There are more then 1 element in bootloader state for productId");
        monitorLog("All elements will be upgraded...Nevertheless this is exception case which shouldn't happen. ");
    }
    if (usbUnits.empty() && poolIds.empty()) {
        monitorLog("There are no elements of type " + JOXConfigManager::getUnitDescription(vendorId, hwType) +
                   " connected in BOOT state.");
        if (!requestedMissing)
            return true;
        // The unit was asked to start its upgrade and never came: that is
        // its upgrade failing, not a unit that needed none.
        UpgradeResultRegistry::getInstance().addResult(
            requestedId, false, "The unit did not appear in its bootloader, upgrade not performed.");
        return false;
    }
    printAndLog(" Connected.\n");

    bool result = true;
    // One unit's flash procedure, then the pause before the next unit.
    auto flashUnit = [&](DFUConfigurator& configurator, bool erase) {
        prepare(configurator);
        std::uint32_t id = anyUnit;
        if (flashElement(configurator, firmwarePath, vendorId, hwType, hwVersion, &id, forced, erase)) {
            if (upgradedIds != nullptr)
                upgradedIds->push_back(id);
        } else {
            result = false;
        }
        timings_.clock->sleepFor(timings_.afterUnitPause);
    };
    if (!usbUnits.empty())
        monitorLog("Starting upgrade for USB devices.");
    for (auto& usb : usbUnits) {
        bool erase = true;
        if (usb->productName().find(oldBootloaderStem) != std::string::npos) {
            JOX_LOG(LogLevel::Warning, "This is old bootloader, erase won't be performed.");
            erase = false;
        }
        DFUConfigurator configurator(usb->transfer(), usb->interfaceNumber());
        flashUnit(configurator, erase);
    }

    std::vector<std::uint32_t> queue;
    for (const std::uint32_t id : poolIds) {
        if (isAlreadyUpgraded(id)) {
            JOX_LOG(LogLevel::Info, "Ignoring element " << id << ". already upgraded via USB.");
            continue;
        }
        JOX_LOG(LogLevel::Info, "Pushing element: " << id << " for upgrade.");
        queue.push_back(id);
    }
    RuntimeDFUConnectionManager dfuManager(manager);
    for (const std::uint32_t id : queue) {
        std::shared_ptr<IUnitElement> element;
        if (manager == nullptr || !manager->getElement(element, id) || !element) {
            monitorLog("Element " + std::to_string(id) + " upgrade - Not performed. The unit is not known any more.");
            UpgradeResultRegistry::getInstance().addResult(id, false, "The unit is not known any more.");
            result = false;
            continue;
        }
        DFUConfigurator configurator(&dfuManager, std::make_shared<RuntimeDFUElement>(std::move(element)), id);
        flashUnit(configurator, true);
    }
    release(usbUnits);
    return result;
}

bool DFUAgent::upgradeConditional(IConnectionManager* manager, std::string path, std::uint32_t elementId,
                                  std::uint16_t vendorId, bool validate)
{
    JOX_LOG(LogLevel::Info, "Starting conditional upgrade with file: " << path);
    JOXMinorUpgrade minor(manager, timings_);
    return minor.upgrade(std::move(path), vendorId, elementId, false, validate);
}

int DFUAgent::getDeviceType(std::uint16_t vendorId, std::uint16_t hwType)
{
    JOX_LOG(LogLevel::Info, "Device not known, or it is not configured.");
    const int type = JOXConfigManager::getMCUType(vendorId, hwType);
    JOX_LOG(LogLevel::Info, "Retrieved device type: " << type);
    return type;
}

} // namespace JOX
