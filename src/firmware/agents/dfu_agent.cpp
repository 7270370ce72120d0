/*
 * Brings the units of one product that sit in their bootloader from search to flash. `upgrade`
 * drives it: the firmware file is checked, `UnitSearch` gathers USB handles and pool IDs into a
 * `FoundUnits`, units sharing an ID are refused, and the rest are flashed one after another. USB
 * units go before pool units, because the pool round skips IDs that the book already marks as
 * upgraded; the other order would lose that check. One unit's failure makes the overall result
 * false but does not keep the others from their turn. The file name checks are static and need no
 * agent, while the conditional upgrade bypasses this path entirely.
 */
#include "agents/dfu_agent_p.h"
#include "procedures/dfu_configurator_p.h"
#include "agents/hw_identity_record_p.h"
#include "agents/jox_minor_upgrade_p.h"
#include "agents/libusb_bootloader_finder_p.h"
#include "runtime_link/runtime_dfu_connection_manager_p.h"
#include "runtime_link/runtime_dfu_element_p.h"

#include "log_p.h"
#include "progress/monitor_log_p.h"
#include "progress/monitor_print_p.h"

#include <core/connection/connection_entry.h>
#include <core/file/file_helpers.h>
#include <core/jox_config_manager.h>
#include <runtime/iconnection_manager.h>

#include <algorithm>
#include <map>
#include <set>

namespace JOX {

namespace {

using detail::monitorLog;
using detail::printAndLog;

// Looked for anywhere in the USB product name, not just at its start; a match makes
// `flashUsbUnits` skip the erase.
constexpr const char* oldBootloaderStem = "_tolvi_bootloader_atxmega256a3u";

/// The types of vendor 1 whose bootloader is reached only through the
/// connection pool (MCU types 2 and 3): no USB search, longer wait.
bool poolOnlyType(std::uint16_t vendorId, std::uint16_t hwType)
{
    // These numbers count only together with the own vendor ID: type 11 of another vendor still
    // gets the USB search and its pass limit.
    static constexpr std::uint16_t types[] = {1, 11, 12, 15, 16, 17, 19, 20, 21, 22, 23, 24};
    return vendorId == JOXConfigManager::ownVendorId && std::find(std::begin(types), std::end(types), hwType) != std::end(types);
}

bool runsBootloader(const ConnectionEntry& entry)
{
    // Either sign is enough: a version of 65535.65535 or a software status of 0. One half of the
    // version alone at 65535 does not count.
    const VersionInfo version = entry.getVersion();
    return (version.major == 0xFFFF && version.minor == 0xFFFF) || entry.getSWStatus() == 0;
}

using UsbList = std::vector<std::unique_ptr<IUsbBootloader>>;

// Handles are stopped before they are destroyed. The list is empty afterwards, so a second call
// does nothing.
void release(UsbList& list)
{
    for (auto& usb : list)
        usb->stop();
    list.clear();
}

} // namespace

// `maxAttempts` is declared before `timings_` and so is initialised first, while the parameter
// still holds its values; moving its declaration below `timings_` would read a moved-from object.
// A null finder is replaced here, which lets `usb()` dereference without a check.
DFUAgent::DFUAgent(IUpgradeBook& book, std::unique_ptr<IUsbBootloaderFinder> usb, UpgradeTimings timings)
    : maxAttempts(timings.flashAttempts), book_(book), usb_(usb ? std::move(usb) : std::make_unique<LibusbBootloaderFinder>()),
      timings_(std::move(timings))
{
}

DFUAgent::~DFUAgent() = default;

// Must run before the configurator sends anything, so that its waits follow the agent's clock and
// DFU timings. Both `flashUnit` and `readElementId` call it right after a configurator is built.
void DFUAgent::prepare(DFUConfigurator& configurator) const
{
    configurator.device().clock = timings_.clock;
    configurator.device().timings = timings_.dfu;
}

namespace {

/// What the search passes found.
struct FoundUnits {
    UsbList usb;
    // Being a set, it names each unit once and fixes the flash order to ascending IDs.
    std::set<std::uint32_t> poolIds;
    /// IDs that two or more units listed by the pool share.
    std::set<std::uint32_t> sharedPoolIds;
    // Set only when the passes run out for a requested ID. A search that does not wait and ends
    // after its first pass leaves it false.
    bool requestedMissing = false;

    // Shared IDs count as found, so they reach the refusal in `upgrade` instead of being reported
    // as no units at all.
    bool empty() const { return usb.empty() && poolIds.empty() && sharedPoolIds.empty(); }
};

/// The search passes of one upgrade: the USB bus and the connection pool,
/// until a unit turns up or the passes run out.
class UnitSearch {
public:
    // The agent and the request are kept by reference and must outlive the search; `upgrade` uses
    // it as a temporary within one statement.
    UnitSearch(DFUAgent& agent, IConnectionManager* manager, const DFUAgent::BootloaderUpgrade& request)
        : agent_(agent), manager_(manager), request_(request)
    {
    }

    FoundUnits run()
    {
        const bool usbSearch = !poolOnlyType(request_.vendorId, request_.hwType);
        const UpgradeTimings& timings = agent_.timings();
        const std::uint32_t passLimit = usbSearch ? timings.usbSearchPasses : timings.poolSearchPasses;
        // The pause comes before the limit check, so a limit of 3 gives at most three searches but
        // four pauses and four dots, and a limit of 0 gives one pause and no search.
        for (std::uint32_t pass = 0;;) {
            printAndLog(".");
            timings.clock->sleepFor(timings.searchPassPause);
            if (pass >= passLimit) {
                if (request_.requestedId != DFUAgent::AnyUnit) {
                    monitorLog("Requested ID: " + std::to_string(request_.requestedId) +
                               " not connected, upgrade won't be performed.");
                    found_.requestedMissing = true;
                }
                break;
            }
            ++pass;
            if (usbSearch)
                searchUsb();
            // A requested unit found on USB ends the search without asking the pool. When it is
            // not there, `keepRequestedUsbUnit` has emptied the list, so no foreign USB unit can
            // be handed on below.
            if (request_.requestedId != DFUAgent::AnyUnit && !searchList_.empty() && keepRequestedUsbUnit()) {
                found_.usb = std::move(searchList_);
                break;
            }
            searchPool();
            if (!found_.poolIds.empty() || !found_.sharedPoolIds.empty() || !request_.waitForUnit) {
                found_.usb = std::move(searchList_);
                break;
            }
            JOX_LOG(LogLevel::Info, "Clearing results from USB factory....");
            release(searchList_);
        }
        // The explicit move is needed: a member is not moved implicitly on return, and a list of
        // unique pointers cannot be copied. The search is spent afterwards.
        return std::move(found_);
    }

private:
    void searchUsb()
    {
        JOX_LOG(LogLevel::Info, "Checking USB factory...");
        // Missing product names are only logged; the finder is still called with the empty list.
        if (request_.productNames.empty()) {
            const std::string rule(53, '-');
            JOX_LOG(LogLevel::Error, rule);
            JOX_LOG(LogLevel::Error, "Trying to get USB handle, but no product it is given!");
            JOX_LOG(LogLevel::Error, rule);
        }
        release(searchList_);
        searchList_ = agent_.usb().find(request_.productNames);
        JOX_LOG(LogLevel::Info, "Checking USB factory...DONE");
    }

    /// Keeps only the requested unit among the USB bootloaders found; true
    /// when it is among them.
    bool keepRequestedUsbUnit()
    {
        UsbList kept;
        for (auto& usb : searchList_) {
            // Once the requested unit is kept, the remaining handles are stopped without reading
            // their IDs.
            if (!kept.empty()) {
                JOX_LOG(LogLevel::Info, "Deleting interface...");
                usb->stop();
                continue;
            }
            // Reading the ID starts the upgrade on that unit and reads its EEPROM. A failed EEPROM
            // read gives 65530, which cannot match here because this path runs only for an ID
            // other than `AnyUnit`.
            if (agent_.readElementId(*usb) != request_.requestedId) {
                JOX_LOG(LogLevel::Info, "ID not found...clearing...");
                usb->stop();
                continue;
            }
            monitorLog("Requested element found. Connected through USB.");
            kept.push_back(std::move(usb));
        }
        searchList_ = std::move(kept);
        return !searchList_.empty();
    }

    void searchPool()
    {
        JOX_LOG(LogLevel::Info, "Checking Vexo connection pool...");
        if (request_.requestedId == DFUAgent::AnyUnit)
            searchPoolForAnyUnit();
        else if (manager_ != nullptr)
            searchPoolForRequestedUnit();
    }

    void searchPoolForAnyUnit()
    {
        // Without a manager the count stays 0 and both loops below do nothing; they also test the
        // array itself, so a count without an array is harmless.
        std::shared_ptr<ConnectionEntry[]> units;
        std::uint16_t count = 0;
        if (manager_ != nullptr)
            manager_->getConnectedUnits(units, request_.vendorId, request_.hwType, request_.hwVersion, count);
        JOX_LOG(LogLevel::Info, "Checking Vexo connection pool...DONE");
        std::map<std::uint32_t, int> listed;
        // Counts every listed unit, running or not, before one is chosen. If ID 7 belongs to a
        // running unit and to one in its bootloader, `listed[7]` is 2 and the ID goes to the
        // shared set; counting only bootloaders would let it through.
        for (std::uint16_t i = 0; i < count && units; ++i)
            ++listed[units[i].getElementId()];
        for (std::uint16_t i = 0; i < count && units; ++i) {
            if (!runsBootloader(units[i]))
                continue;
            const std::uint32_t id = units[i].getElementId();
            if (listed[id] > 1) {
                found_.sharedPoolIds.insert(id);
                continue;
            }
            found_.poolIds.insert(id);
            JOX_LOG(LogLevel::Info, "Found element in bootloader connected through Vexo compatible frame, ID: " << id);
        }
    }

    // Each early return leaves the sets empty, which means not found in this pass; a request that
    // waits then gets another pass. A unit still running its application is logged and treated the
    // same way.
    void searchPoolForRequestedUnit()
    {
        std::shared_ptr<IUnitProxy> proxy;
        if (!manager_->getProxy(proxy, request_.requestedId) || !proxy)
            return;
        const auto entry = proxy->getConnectionEntry();
        if (!entry)
            return;
        if (entry->getSWStatus() == 0)
            found_.poolIds.insert(request_.requestedId);
        else
            JOX_LOG(LogLevel::Info, "Unit available, but not in bootloader state - ID: "
                                        << entry->getElementId() << ", Boot state: " << int{entry->getSWStatus()});
    }

    DFUAgent& agent_;
    IConnectionManager* manager_;
    const DFUAgent::BootloaderUpgrade& request_;
    // Handles of the current pass. They move to `found_` only when the search ends with them.
    UsbList searchList_;
    FoundUnits found_;
};

/// An ID that two units share cannot tell them apart: neither is written.
void bookSharedId(IUpgradeBook& book, std::uint32_t id, std::size_t units)
{
    const std::string reason = "ID " + std::to_string(id) + " is shared by " + std::to_string(units) +
                               " units: none of them was upgraded. Give each unit its own ID first.";
    monitorLog("Element " + std::to_string(id) + " upgrade - Not performed. " + reason);
    book.addResult(id, false, reason);
}

/// Refuses the USB bootloaders whose element IDs another one found also
/// has (IDs that cannot be read are left to the flash procedure); false
/// when one was refused. Reads the IDs only when there is more than one.
bool refuseSharedUsbIds(DFUAgent& agent, UsbList& usbUnits)
{
    if (usbUnits.size() < 2)
        return true;
    // Runs parallel to `usbUnits`: entry i is the ID of handle i, including values that stand for
    // a failed read.
    std::vector<std::uint32_t> ids;
    std::map<std::uint32_t, std::size_t> counts;
    for (auto& usb : usbUnits) {
        ids.push_back(agent.readElementId(*usb));
        const std::uint32_t id = ids.back();
        // These three values are no real IDs. Two units whose EEPROM could not be read both give
        // 65530 and would otherwise be refused as sharing it.
        if (id != 0 && id != DFUAgent::AnyUnit && id != HWIdentityRecord::UnsetElementId)
            ++counts[id];
    }
    UsbList kept;
    std::set<std::uint32_t> booked;
    // With IDs 5, 5 and 9, the counts are 2 and 1: both units with ID 5 are stopped, the one with
    // ID 9 is kept.
    for (std::size_t i = 0; i < usbUnits.size(); ++i) {
        const auto shared = counts.find(ids[i]);
        if (shared == counts.end() || shared->second < 2) {
            kept.push_back(std::move(usbUnits[i]));
            continue;
        }
        usbUnits[i]->stop();
        // Inserting succeeds only for the first unit of an ID, so a shared ID gets one result, not
        // one per unit.
        if (booked.insert(ids[i]).second)
            bookSharedId(agent.book(), ids[i], shared->second);
    }
    // Compared before the assignment: moved-from handles still occupy their slots, so `usbUnits`
    // keeps its original size until then.
    const bool refused = kept.size() != usbUnits.size();
    usbUnits = std::move(kept);
    return !refused;
}

// What this returns becomes the result of `upgrade`: finding nothing is a success unless a
// requested unit ran out of passes.
bool bookMissingUnits(IUpgradeBook& book, const DFUAgent::BootloaderUpgrade& request, bool requestedMissing)
{
    monitorLog("There are no elements of type " + JOXConfigManager::getUnitDescription(request.vendorId, request.hwType) +
               " connected in BOOT state.");
    if (!requestedMissing)
        return true;
    // The unit was asked to start its upgrade and never came: that is its
    // upgrade failing, not a unit that needed none.
    book.addResult(request.requestedId, false, "The unit did not appear in its bootloader, upgrade not performed.");
    return false;
}

} // namespace

bool DFUAgent::firmwareFileUsable(const BootloaderUpgrade& request)
{
    if (!fileExists(request.firmwarePath)) {
        JOX_LOG(LogLevel::Error, "FILE: " << request.firmwarePath << " doesn't EXIST!");
        printAndLog("FIRMWARE FILE: " + request.firmwarePath + " doesn't EXIST! ");
        return false;
    }
    std::string unusable;
    if (checkFirmwareFile(request.vendorId, request.hwType, request.firmwarePath, unusable))
        return true;
    // Checked before any unit is searched for: a bad file sends nothing.
    monitorLog(unusable + " Nothing was sent to the units.");
    // With `AnyUnit` there is no ID to book under, since no unit has been searched for yet.
    if (request.requestedId != DFUAgent::AnyUnit)
        book_.addResult(request.requestedId, false, unusable);
    return false;
}

bool DFUAgent::flashUnit(DFUConfigurator& configurator, const BootloaderUpgrade& request, bool erase)
{
    prepare(configurator);
    // A USB unit's ID is known only once the flash procedure has read it, so it comes back through
    // this variable and is recorded only after a successful write.
    std::uint32_t id = DFUAgent::AnyUnit;
    const bool written = flashElement(configurator, request.firmwarePath, request.vendorId, request.hwType,
                                      request.hwVersion, &id, request.forced, erase);
    if (written && request.upgradedIds != nullptr)
        request.upgradedIds->push_back(id);
    // The pause follows a failed unit as well.
    timings_.clock->sleepFor(timings_.afterUnitPause);
    return written;
}

bool DFUAgent::flashUsbUnits(UsbList& usbUnits, const BootloaderUpgrade& request)
{
    bool result = true;
    if (!usbUnits.empty())
        monitorLog("Starting upgrade for USB devices.");
    for (auto& usb : usbUnits) {
        bool erase = true;
        if (usb->productName().find(oldBootloaderStem) != std::string::npos) {
            JOX_LOG(LogLevel::Warning, "This is old bootloader, erase won't be performed.");
            erase = false;
        }
        DFUConfigurator configurator(usb->transfer(), usb->interfaceNumber());
        if (!flashUnit(configurator, request, erase))
            result = false;
    }
    return result;
}

bool DFUAgent::flashPoolUnits(IConnectionManager* manager, const std::set<std::uint32_t>& poolIds,
                              const BootloaderUpgrade& request)
{
    std::vector<std::uint32_t> queue;
    for (const std::uint32_t id : poolIds) {
        // Covers a unit reachable both ways: if ID 12 was marked upgraded in the USB round, it is
        // dropped here. That includes units refused for good, not just written ones.
        if (book_.isUpgraded(id)) {
            JOX_LOG(LogLevel::Info, "Ignoring element " << id << ". already upgraded via USB.");
            continue;
        }
        JOX_LOG(LogLevel::Info, "Pushing element: " << id << " for upgrade.");
        queue.push_back(id);
    }
    bool result = true;
    RuntimeDFUConnectionManager dfuManager(manager);
    for (const std::uint32_t id : queue) {
        std::shared_ptr<IUnitElement> element;
        // Looked up right before its turn, because earlier flashes take time and the unit may have
        // gone since the search. It is then booked as failed and the queue goes on.
        if (manager == nullptr || !manager->getElement(element, id) || !element) {
            monitorLog("Element " + std::to_string(id) + " upgrade - Not performed. The unit is not known any more.");
            book_.addResult(id, false, "The unit is not known any more.");
            result = false;
            continue;
        }
        DFUConfigurator configurator(&dfuManager, std::make_shared<RuntimeDFUElement>(std::move(element)), id);
        if (!flashUnit(configurator, request, true))
            result = false;
    }
    return result;
}

bool DFUAgent::upgrade(IConnectionManager* manager, const BootloaderUpgrade& request)
{
    detail::monitorPrint("");
    JOX_LOG(LogLevel::Info, "");
    JOX_TRACE_SCOPE("JOX::DFUAgent::upgrade", LogLevel::Info);
    if (!firmwareFileUsable(request))
        return false;
    FoundUnits found = UnitSearch(*this, manager, request).run();
    // Only a warning. USB and pool units are counted apart, so one of each does not raise it.
    if (request.singleUnitExpected && (found.usb.size() > 1 || found.poolIds.size() > 1)) {
        monitorLog("There are more then 1 element in bootloader state for productId");
        monitorLog("All elements will be upgraded...Nevertheless this is exception case which shouldn't happen. ");
    }
    if (found.empty())
        return bookMissingUnits(book_, request, found.requestedMissing);
    printAndLog(" Connected.\n");

    bool result = refuseSharedUsbIds(*this, found.usb);
    for (const std::uint32_t id : found.sharedPoolIds) {
        bookSharedId(book_, id, 2);
        result = false;
    }
    // Called whatever `result` already is; joining the calls with a short-circuiting `&&` would
    // leave units unflashed after an earlier refusal.
    if (!flashUsbUnits(found.usb, request))
        result = false;
    if (!flashPoolUnits(manager, found.poolIds, request))
        result = false;
    release(found.usb);
    return result;
}

bool DFUAgent::upgradeConditional(IConnectionManager* manager, std::string path, std::uint32_t elementId,
                                  std::uint16_t vendorId, bool validate)
{
    JOX_LOG(LogLevel::Info, "Starting conditional upgrade with file: " << path);
    JOXMinorUpgrade minor(manager, timings_);
    // The vendor ID goes before the element ID here, the reverse of this method's own parameters;
    // both are integers, so a swap would compile unnoticed.
    return minor.upgrade(std::move(path), vendorId, elementId, false, validate);
}

std::uint16_t DFUAgent::modelOfFirmwareFile(const std::string& path)
{
    const std::string name = fileNameOf(path);
    std::uint16_t model = 0;
    std::size_t matched = 0;
    // The counter has 16 bits, so `highestHwType` must stay below 65535 or the loop would never
    // end.
    for (std::uint16_t type = 1; type <= JOXConfigManager::highestHwType; ++type) {
        const std::string stem = JOXConfigManager::getFirmwareFileStem(type);
        // The longest matching stem wins, whatever the type order: for a name starting `ab_cd`, a
        // stem `ab_cd` beats `ab`. Empty stems never match because `matched` starts at 0, and
        // between equal stems the lower type stays.
        if (stem.size() > matched && name.compare(0, stem.size(), stem) == 0) {
            model = type;
            matched = stem.size();
        }
    }
    return model;
}

bool DFUAgent::checkFirmwareFile(std::uint16_t vendorId, std::uint16_t hwType, const std::string& path,
                                 std::string& failure)
{
    try {
        if (!fileExists(path)) {
            failure = "FIRMWARE FILE: " + path + " doesn't EXIST!";
            return false;
        }
        // A model of 0 means the name gives no verdict, which holds for every file of another
        // vendor; the image check below then decides alone.
        const std::uint16_t fileModel = vendorId == JOXConfigManager::ownVendorId ? modelOfFirmwareFile(path) : 0;
        if (fileModel != 0 && fileModel != hwType) {
            failure = "The firmware file " + fileNameOf(path) + " is for " +
                      JOXConfigManager::getUnitDescription(vendorId, fileModel) + " (type " +
                      std::to_string(fileModel) + "), the unit is a " +
                      JOXConfigManager::getUnitDescription(vendorId, hwType) + " (type " + std::to_string(hwType) +
                      "): upgrade refused.";
            return false;
        }
        const int mcuType = JOXConfigManager::getMCUType(vendorId, hwType);
        return DFUConfigurator::checkFirmwareFile(static_cast<std::uint32_t>(mcuType), path, failure);
    } catch (const std::exception& e) {
        // An exception from the lookups or the image check becomes an ordinary refusal with its
        // reason, so callers need no handler of their own for it.
        failure = std::string("The firmware file could not be checked: ") + e.what();
        return false;
    }
}

// Both log lines are written on every call, whatever the lookup returns. A type of `McuType::None`
// is passed on, and the flash procedure refuses it.
int DFUAgent::getDeviceType(std::uint16_t vendorId, std::uint16_t hwType)
{
    JOX_LOG(LogLevel::Info, "Device not known, or it is not configured.");
    const int type = JOXConfigManager::getMCUType(vendorId, hwType);
    JOX_LOG(LogLevel::Info, "Retrieved device type: " << type);
    return type;
}

} // namespace JOX
