// The DFU agent's work on one unit in its bootloader: the flash procedure,
// the element ID read of a USB bootloader and the identity record.
#include <firmware/buffer_holder.h>
#include <firmware/dfu_agent.h>
#include <firmware/dfu_configurator.h>
#include <firmware/dfu_operation.h>
#include <firmware/hw_identity_record.h>
#include <firmware/upgrade_result_registry.h>
#include <firmware/upgraded_ids.h>

#include "log_p.h"
#include "progress/monitor_log_p.h"
#include "progress/progress_p.h"

#include <core/file/file_helpers.h>
#include <core/file/path_manager.h>
#include <core/jox_config_manager.h>

#include <stdexcept>

namespace JOX {

namespace {

using detail::monitorLog;
using detail::withMonitor;

constexpr std::uint32_t usbElementId = 65530;
constexpr int mcuWithoutIdentity = McuType::Stm32H7S7L8H6H;

/// Why a unit is not upgraded. A mismatching hardware type is no verdict on
/// the unit: its own type's pass may take it, so it is never final.
struct Refusal : std::runtime_error {
    explicit Refusal(const std::string& error, bool typeMismatch = false)
        : std::runtime_error(error), typeMismatch(typeMismatch)
    {
    }
    bool typeMismatch;
};

std::uint16_t u16At(const std::uint8_t* bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

DFUOperation identityRead(int mcuType)
{
    // A type without a memory map has no EEPROM in the zeroed map: its read
    // fails and says so.
    DFUOperation operation;
    (void)DFUConfigurator::getMemoryMap(static_cast<std::uint32_t>(mcuType), operation);
    operation.command = DFUCommand::Read;
    operation.readMemory = 1;
    operation.wholeRange = true;
    return operation;
}

void removeDumpFile()
{
    JOX_LOG(LogLevel::Info, "Trying to remove file eeprom_dump.bin");
    try {
        const std::string path = PathManager::getInstance()->getPath(DFUAgent::dumpFile);
        if (fileExists(path)) {
            JOX_LOG(LogLevel::Info, "Removing " << path);
            if (!removeFile(path))
                JOX_LOG(LogLevel::Warning, "Could not remove " << path);
        }
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Error during file delete! " << e.what());
    }
}

} // namespace

HWIdentityRecord HWIdentityRecord::fromBytes(const std::uint8_t* bytes)
{
    HWIdentityRecord record;
    record.elementId = bytes[6] | (bytes[7] << 8) | (bytes[8] << 16) | (std::uint32_t{bytes[9]} << 24);
    const std::uint16_t type = u16At(bytes, 10);
    const std::uint16_t version = u16At(bytes, 12);
    record.hwType = type == 0xFFFF ? 0 : type;
    record.hwVersion = version == 0xFFFF ? 0 : version;
    record.memoryMapping = bytes[14];
    record.mcuType = bytes[15];
    return record;
}

bool DFUAgent::flashElement(DFUConfigurator& configurator, std::string firmwarePath, std::uint16_t vendorId,
                            std::uint16_t hwType, std::uint16_t, std::uint32_t* outId, bool, bool erase)
{
    JOX_TRACE_SCOPE("JOX::DFUAgent::flashElement", LogLevel::Info);
    UpgradeResultRegistry& registry = UpgradeResultRegistry::getInstance();
    BufferHolder* holder = BufferHolder::getInstance();
    std::uint32_t id = configurator.getElementId();
    if (outId != nullptr)
        *outId = usbElementId;
    const int mcuType = getDeviceType(vendorId, hwType);
    configurator.prepareFlashBuffer(static_cast<std::uint32_t>(mcuType), firmwarePath);

    auto startFailed = [&] {
        monitorLog("ERROR: can't start SW Upgrade for element: " + std::to_string(configurator.getElementId()));
        registry.addResult(configurator.getElementId(), false, "Upgrade can't be started.");
        holder->deactivate();
        return false;
    };
    if (!configurator.sendUpgradeStart())
        return startFailed();

    bool result = false;
    try {
        if (mcuType == McuType::None)
            throw Refusal("UNKNOWN DEV TYPE! Terminating init of this element.");
        if (id != usbElementId)
            withMonitor([&](IProgressMonitor& monitor) { monitor.setMainText("UPGRADE ID: " + std::to_string(id)); });

        const std::uint32_t attempts = std::max<std::uint32_t>(maxAttempts, 1);
        std::chrono::steady_clock::time_point attemptStart;
        std::chrono::steady_clock::time_point writeStart;
        for (std::uint32_t attempt = 0;; ++attempt) {
            const bool last = attempt + 1 >= attempts;
            withMonitor([&](IProgressMonitor& monitor) {
                monitor.setMainRange(mcuType == mcuWithoutIdentity ? 4 : 5);
                monitor.setPartialText("");
            });
            if (attempt > 0) {
                if (!configurator.refreshExecutor()) {
                    monitorLog("VexoCOnnectionCan't be established.");
                    throw Refusal("VexoCOnnectionCan't be established, ID: " +
                                  std::to_string(configurator.getElementId()));
                }
                if (!configurator.sendUpgradeStart())
                    return startFailed();
            }
            holder->activate();
            attemptStart = timings_.clock->now();

            if (mcuType == mcuWithoutIdentity) {
                id = configurator.getElementId();
                if (outId != nullptr)
                    *outId = id;
            } else {
                JOX_LOG(LogLevel::Trace, "Read EEPROM");
                withMonitor([](IProgressMonitor& monitor) { monitor.setPartialText("EEPROM read"); });
                DFUOperation read = identityRead(mcuType);
                // A read that leaves fewer than eight records holds no
                // identity: a failed read.
                const std::uint8_t* bytes = configurator.run(read) ? holder->getIdentityRecord() : nullptr;
                if (bytes == nullptr) {
                    if (last)
                        throw Refusal("Error during EEPROM read, terminating upgrade of this element.");
                    monitorLog("Problem during EEPROM read. Re-try...");
                    timings_.clock->sleepFor(timings_.flashRetryPause);
                    continue;
                }
                JOX_LOG(LogLevel::Trace, "EEPROM read from DEVICE");
                const HWIdentityRecord identity = HWIdentityRecord::fromBytes(bytes);
                holder->logRecords();
                id = identity.elementId;
                if (isAlreadyUpgraded(id)) {
                    JOX_LOG(LogLevel::Info, "Ignoring element " << id << ". already upgraded.");
                    throw Refusal("");
                }
                if (id == HWIdentityRecord::UnsetElementId)
                    throw Refusal("ERROR: Element ID is not SET! Use --init before --upgrade! Terminating...");
                if (outId != nullptr)
                    *outId = id;
                if (identity.getHWType() == 0)
                    throw Refusal("ERROR: HW_TYPE is not SET! Use --init before --upgrade! Terminating...");
                if (identity.getHWType() != hwType) {
                    const std::string mismatch = "HW type doesn't match: " + std::to_string(identity.getHWType()) +
                                                 " upgrade requested for: " + std::to_string(hwType);
                    JOX_LOG(LogLevel::Info, "Ignoring element " << id << mismatch);
                    throw Refusal(mismatch, true);
                }
                if (identity.getHWVersion() == 0)
                    throw Refusal("ERROR: HW_VERSION is not SET! Use --init before --upgrade! Terminating...");
                const std::string mcuText = "MCU Type detected: " + std::to_string(identity.mcuType) +
                                            ", memory mapping: " + std::to_string(identity.memoryMapping);
                if (identity.mcuType != HWIdentityRecord::UnsetMcuType)
                    monitorLog(mcuText);
                else
                    JOX_LOG(LogLevel::Info, mcuText);
                monitorLog("STARTING upgrade procedure for element ID: " + std::to_string(id) + "...");
            }

            withMonitor([](IProgressMonitor& monitor) {
                monitor.stepMain();
                monitor.setPartialText("FLASH erase");
                monitor.setPartialValue(0);
            });
            if (erase && !configurator.eraseFlash(static_cast<std::uint32_t>(mcuType), firmwarePath)) {
                if (last)
                    throw Refusal("Error during FLASH erase, terminating upgrade of this element.");
                monitorLog("Error during FLASH erase, re-trying.");
                timings_.clock->sleepFor(timings_.flashRetryPause);
                continue;
            }

            withMonitor([](IProgressMonitor& monitor) {
                monitor.stepMain();
                monitor.setPartialText("FLASH upgrade");
                monitor.setPartialValue(0);
            });
            writeStart = timings_.clock->now();
            DFUOperation program;
            if (!DFUConfigurator::getMemoryMap(static_cast<std::uint32_t>(mcuType), program))
                throw Refusal("UNKNOWN DEV TYPE! Terminating init of this element.");
            program.command = DFUCommand::Program;
            program.programMemory = 0;
            program.wholeRange = true;
            program.preparsedImage = configurator.flashBuffer();
            program.filePath = firmwarePath;
            if (configurator.run(program))
                break;
            if (last)
                throw Refusal("Error during FLASH update, terminating upgrade of this element.");
            monitorLog("");
            monitorLog("FLASH upgrade FAILED. Re-try in case of validation problems...");
            timings_.clock->sleepFor(timings_.flashRetryPause);
        }

        const auto writeMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(timings_.clock->now() - writeStart).count();
        JOX_LOG(LogLevel::Info, "FLASH write done (total: " << writeMs / 1000 << " s, cost of 1%: " << writeMs / 100
                                                            << " ms)");
        withMonitor([](IProgressMonitor& monitor) {
            monitor.stepMain();
            monitor.setPartialText("Starting program");
        });
        const bool started = configurator.startLaunchProcedure(static_cast<std::uint32_t>(mcuType));
        if (!started)
            JOX_LOG(LogLevel::Info, "Error during Program launch, continue anyway.");
        JOX_LOG(LogLevel::Info, "Element : " << id << ", app started...");
        timings_.clock->sleepFor(timings_.applicationStartPause);
        withMonitor([](IProgressMonitor& monitor) { monitor.stepMain(); });
        holder->deactivate();
        addUpgradedId(id);
        if (started) {
            const auto seconds =
                std::chrono::duration_cast<std::chrono::seconds>(timings_.clock->now() - attemptStart).count();
            monitorLog("Element " + std::to_string(id) + " upgrade SUCCESS (total time: " + std::to_string(seconds) +
                       " s)");
            registry.addResult(id, true, "");
            result = true;
        } else {
            // Written and validated, but not running: not a success.
            monitorLog("Element " + std::to_string(id) + " upgrade - application start FAILED.");
            registry.addResult(id, false, "Firmware written, but the application could not be started.");
        }
    } catch (const Refusal& refusal) {
        const std::string error = refusal.what();
        std::string reason;
        if (!error.empty()) {
            monitorLog(error);
            reason = error + " ";
        }
        std::string suffix;
        if (refusal.typeMismatch) {
            suffix = error;
            reason = error;
        } else {
            addUpgradedId(id);
            suffix = "No retry will be performed.";
            reason += suffix;
        }
        monitorLog("Element " + std::to_string(id) + " upgrade - Not performed. " + suffix);
        registry.addResult(id, false, reason);
    } catch (const std::exception& e) {
        // Nothing below is expected to throw; should it, the unit is not
        // tried again in this run.
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
        monitorLog("Element " + std::to_string(id) + " upgrade - Not performed. No retry will be performed.");
        addUpgradedId(id);
        registry.addResult(id, false, std::string(e.what()) + " No retry will be performed.");
    } catch (...) {
        JOX_LOG(LogLevel::Error, "Some unexpexted ERROR has happened!");
        monitorLog("Some unexpexted ERROR has happened!");
        registry.addResult(id, false, "Some unexpexted ERROR has happened!");
    }

    configurator.stop();
    removeDumpFile();
    holder->deactivate();
    return result;
}

std::uint32_t DFUAgent::readElementId(IUsbBootloader& usb)
{
    BufferHolder* holder = BufferHolder::getInstance();
    holder->activate();
    DFUConfigurator configurator(usb.transfer(), usb.interfaceNumber());
    prepare(configurator);
    if (!configurator.sendUpgradeStart()) {
        monitorLog("ERROR: can't start SW Upgrade for element: " + std::to_string(usbElementId));
        holder->deactivate();
        return 0;
    }
    JOX_LOG(LogLevel::Info, "Checking ID - Starting iteration: " << 0);
    JOX_LOG(LogLevel::Info, "Read EEPROM");
    DFUOperation read = identityRead(McuType::AtXmega256A3U);
    std::uint32_t value = usbElementId;
    std::string error;
    const std::uint8_t* bytes = configurator.run(read) ? holder->getIdentityRecord() : nullptr;
    if (bytes == nullptr) {
        error = "Error during EEPROM read while getting ID.";
    } else {
        JOX_LOG(LogLevel::Info, "EEPROM read from DEVICE");
        value = HWIdentityRecord::fromBytes(bytes).elementId;
        holder->logRecords();
        if (value == HWIdentityRecord::UnsetElementId)
            error = "ERROR: Element ID is not SET! Use --init before --upgrade! Terminating...";
        else
            JOX_LOG(LogLevel::Info, "Element " << value << " getID SUCCESS");
    }
    if (!error.empty()) {
        JOX_LOG(LogLevel::Info, error);
        JOX_LOG(LogLevel::Info, "Element " << value << " getID FAILED");
    }
    configurator.stop();
    holder->deactivate();
    return value;
}

} // namespace JOX
