/*
 * Brings a running unit to the point where the bootloader stage can take it over. Control runs
 * from connecting, through the check of the unit's state and version, to the request to enter the
 * bootloader, and the outcome is finally reduced to whether that next stage should look for the
 * unit. Outcomes that end the upgrade here are booked; the ones that continue are left unbooked,
 * since their result is still open. An unreachable unit, or one without a description, leaves as
 * an exception and is not booked here.
 */
#include "agents/sw_agent_p.h"
#include "agents/iupgrade_book_p.h"

#include "log_p.h"
#include "progress/monitor_log_p.h"
#include "progress/monitor_print_p.h"

#include <core/connection/connection_entry.h>
#include <core/jox_config_manager.h>
#include <runtime/iconnection_manager.h>
#include <runtime/iunit_element.h>
#include <runtime/iunit_proxy.h>

#include <stdexcept>

namespace JOX {

namespace {

using detail::monitorLog;
using detail::printAndLog;

// Either sign is enough: a version of 0xFFFF.0xFFFF, or software status 0. The version test needs
// both parts, so 0xFFFF.1 with a non-zero status counts as running firmware.
bool inBootloader(const ConnectionEntry& entry)
{
    const VersionInfo version = entry.getVersion();
    return (version.major == 0xFFFF && version.minor == 0xFFFF) || entry.getSWStatus() == 0;
}

} // namespace

std::shared_ptr<IUnitProxy> SWAgent::connect(IConnectionManager* manager, std::uint32_t elementId,
                                             const UpgradeTimings& timings)
{
    printAndLog("Connecting to " + std::to_string(elementId) + "...");
    // A configured 0 still gives one lookup.
    const std::uint32_t attempts = std::max<std::uint32_t>(timings.connectAttempts, 1);
    std::shared_ptr<IUnitProxy> proxy;
    for (std::uint32_t attempt = 1;; ++attempt) {
        printAndLog(".");
        // A lookup counts as successful only if it also delivered a proxy, which is why callers
        // can use the result without a null check. A null manager runs through the same retries
        // and ends in the exception.
        if (manager != nullptr && manager->getProxy(proxy, elementId) && proxy)
            break;
        // Tested after the failed lookup and before the pause, so 3 attempts mean 3 lookups and 2
        // pauses, with no wait before the exception.
        if (attempt >= attempts) {
            printAndLog("Could not connect to element: " + std::to_string(elementId) + "\n");
            throw std::runtime_error("Could not connect to element: " + std::to_string(elementId) + "!");
        }
        timings.clock->sleepFor(timings.connectRetryPause);
    }
    printAndLog(" Connected.\n");
    return proxy;
}

SWAgent::Start SWAgent::startUpgrade(IUpgradeBook& book, IConnectionManager* manager, std::uint32_t elementId,
                                     bool forced, const UpgradeTimings& timings)
{
    monitorLog("STARTING upgrade ID: " + std::to_string(elementId));
    const std::shared_ptr<IUnitProxy> proxy = connect(manager, elementId, timings);
    const std::shared_ptr<ConnectionEntry> description = proxy->getConnectionEntry();
    if (!description)
        throw std::runtime_error("Could not get description of element: " + std::to_string(elementId) + "!");

    const std::string id = std::to_string(description->getElementId());
    // Comes before the forced flag is looked at: a unit already in its bootloader needs no start
    // request, forced or not.
    if (inBootloader(*description)) {
        monitorLog("Element is already in bootlaoder state (ID" + id + ")");
        return Start::InBootloader;
    }
    const std::string versionText = description->getVersion().toString();
    if (forced) {
        JOX_LOG(LogLevel::Info, "Forced flag active. Overwrite following configuration:");
        JOX_LOG(LogLevel::Info, "Version: " << versionText << " sw_active: " << int{description->getSWStatus()});
    } else {
        JOX_LOG(LogLevel::Info, "Checking version for element ID : " << elementId);
        JOX_LOG(LogLevel::Info, "Element (" << elementId << ") current version: " << versionText << "...");
        const VersionInfo version = description->getVersion();
        // Has to precede the validity check, so that a unit reporting 0.0 goes on to the upgrade
        // without being compared with the expected version.
        if (version.major == 0 && version.minor == 0) {
            JOX_LOG(LogLevel::Info, "Debug version is active on element. Perform update...");
        } else if (description->getSWStatus() == 0) {
            monitorLog("Element is already in bootlaoder state (ID" + id + ") based on SWFlag");
            return Start::InBootloader;
        } else if (JOXConfigManager::isUnitVersionValid(*description, false)) {
            monitorLog("FIRMWARE version is up to date. Use \"Forced\" flag to overwrite.");
            book.addResult(elementId, true, "Firmware up to date");
            return Start::UpToDate;
        }
    }

    std::shared_ptr<IUnitElement> element;
    // The manager cannot be null here, because connect would have thrown.
    if (!manager->getElement(element, elementId) || !element) {
        JOX_LOG(LogLevel::Error, "Executor is not valid!");
        book.addResult(elementId, false, "Executor is not valid!");
        return Start::NoElement;
    }
    const std::uint32_t requests = std::max<std::uint32_t>(timings.startRequests, 1);
    for (std::uint32_t request = 0; request < requests; ++request) {
        // Reset for each request, so a cause left by an earlier refusal is not judged again.
        std::uint16_t cause = 0;
        if (element->enterBootloader(cause)) {
            printAndLog("Upgrade for id: " + std::to_string(elementId) +
                        " started, connecting with upgrade interface");
            return Start::Started;
        }
        // Ends the loop at once and books the failure. Other causes are only logged, and the next
        // request follows without a pause.
        if (cause == causeVersionUnsupported) {
            const std::string text = "Upgrade for id: " + std::to_string(elementId) +
                                     " CANCELED. This software version isn't supported for this Hardware type: " +
                                     std::to_string(description->getHWType());
            monitorLog(text);
            book.addResult(elementId, false, "This software version isn't supported for this Hardware type.");
            return Start::VersionUnsupported;
        }
        monitorLog("Upgrade for id: " + std::to_string(elementId) + " CANCELED. CAUSE: " + std::to_string(cause));
        JOX_LOG(LogLevel::Error,
                "SW upgrade start. FAILED. Please check jox_upgrade.log and jox_runtime.log - CAUSE: " << cause);
    }
    // Reached when every request was refused. The pause runs once, not per request, and nothing is
    // booked because the caller still sends the bootloader stage to look for the unit.
    timings.clock->sleepFor(timings.refusedStartPause);
    return Start::RefusedUnclear;
}

bool SWAgent::upgrade(IUpgradeBook& book, IConnectionManager* manager, std::uint32_t elementId, bool forced,
                      const UpgradeTimings& timings)
{
    // Without a default branch, each outcome is sorted explicitly; a new one has to be placed on
    // the continuing or the ending side.
    switch (startUpgrade(book, manager, elementId, forced, timings)) {
    case Start::InBootloader:
    case Start::Started:
    case Start::RefusedUnclear:
        return true;
    case Start::UpToDate:
    case Start::VersionUnsupported:
    case Start::NoElement:
        break;
    }
    return false;
}

} // namespace JOX
