// The DFU agent's work on one unit in its bootloader: the flash procedure,
// the element ID read of a USB bootloader and the identity record.
#include "image/buffer_holder_p.h"
#include "agents/dfu_agent_p.h"
#include "procedures/dfu_configurator_p.h"
#include "procedures/dfu_operation_p.h"
#include "agents/hw_identity_record_p.h"

#include "log_p.h"
#include "progress/monitor_log_p.h"
#include "progress/progress_p.h"

#include <core/file/file_helpers.h>
#include <core/file/path_manager.h>
#include <core/jox_config_manager.h>

#include <optional>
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

namespace {

/// One unit's flash procedure: the unit, the file, and what the attempts
/// learn on the way.
struct FlashRun {
    IUpgradeBook& book;
    DFUConfigurator& configurator;
    const UpgradeTimings& timings;
    const std::string& firmwarePath;
    int mcuType;
    std::uint16_t hwType;
    std::uint32_t* outId;
    bool erase;
    std::uint32_t id;
    std::chrono::steady_clock::time_point attemptStart{};
    std::chrono::steady_clock::time_point writeStart{};

    void setOutId(std::uint32_t value) const
    {
        if (outId != nullptr)
            *outId = value;
    }
    /// A failed step of an attempt that is not the last: the pause before
    /// the next attempt.
    void retryPause() const { timings.clock->sleepFor(timings.flashRetryPause); }
};

/// How an attempt ended (a refusal is thrown).
enum class Attempt { Written, Retry, StartFailed };

bool bookStartFailure(IUpgradeBook& book, DFUConfigurator& configurator)
{
    monitorLog("ERROR: can't start SW Upgrade for element: " + std::to_string(configurator.getElementId()));
    book.addResult(configurator.getElementId(), false, "Upgrade can't be started.");
    BufferHolder::getInstance()->deactivate();
    return false;
}

/// The identity's checks; throws the refusal of a unit that is not to be
/// written.
void checkIdentity(FlashRun& run, const HWIdentityRecord& identity)
{
    run.id = identity.elementId;
    if (run.book.isUpgraded(run.id)) {
        JOX_LOG(LogLevel::Info, "Ignoring element " << run.id << ". already upgraded.");
        throw Refusal("");
    }
    if (run.id == HWIdentityRecord::UnsetElementId)
        throw Refusal("ERROR: Element ID is not SET! Use --init before --upgrade! Terminating...");
    run.setOutId(run.id);
    if (identity.getHWType() == 0)
        throw Refusal("ERROR: HW_TYPE is not SET! Use --init before --upgrade! Terminating...");
    if (identity.getHWType() != run.hwType) {
        const std::string mismatch = "HW type doesn't match: " + std::to_string(identity.getHWType()) +
                                     " upgrade requested for: " + std::to_string(run.hwType);
        JOX_LOG(LogLevel::Info, "Ignoring element " << run.id << mismatch);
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
    monitorLog("STARTING upgrade procedure for element ID: " + std::to_string(run.id) + "...");
}

/// Reads and checks the unit's identity (EEPROM); false when the read
/// failed and another attempt follows.
bool readIdentity(FlashRun& run, bool last)
{
    if (run.mcuType == mcuWithoutIdentity) {
        run.id = run.configurator.getElementId();
        run.setOutId(run.id);
        return true;
    }
    JOX_LOG(LogLevel::Trace, "Read EEPROM");
    withMonitor([](IProgressMonitor& monitor) { monitor.setPartialText("EEPROM read"); });
    DFUOperation read = identityRead(run.mcuType);
    BufferHolder* holder = BufferHolder::getInstance();
    // A read that leaves fewer than eight records holds no identity: a
    // failed read.
    const std::uint8_t* bytes = run.configurator.run(read) ? holder->getIdentityRecord() : nullptr;
    if (bytes == nullptr) {
        if (last)
            throw Refusal("Error during EEPROM read, terminating upgrade of this element.");
        monitorLog("Problem during EEPROM read. Re-try...");
        run.retryPause();
        return false;
    }
    JOX_LOG(LogLevel::Trace, "EEPROM read from DEVICE");
    const HWIdentityRecord identity = HWIdentityRecord::fromBytes(bytes);
    holder->logRecords();
    checkIdentity(run, identity);
    return true;
}

void showStep(const char* text)
{
    withMonitor([text](IProgressMonitor& monitor) {
        monitor.stepMain();
        monitor.setPartialText(text);
        monitor.setPartialValue(0);
    });
}

/// Erases the FLASH when asked to; false when it failed and another
/// attempt follows.
bool eraseStep(FlashRun& run, bool last)
{
    showStep("FLASH erase");
    if (!run.erase || run.configurator.eraseFlash(static_cast<std::uint32_t>(run.mcuType), run.firmwarePath))
        return true;
    if (last)
        throw Refusal("Error during FLASH erase, terminating upgrade of this element.");
    monitorLog("Error during FLASH erase, re-trying.");
    run.retryPause();
    return false;
}

/// Programs and validates the image; false when it failed and another
/// attempt follows.
bool programStep(FlashRun& run, bool last)
{
    showStep("FLASH upgrade");
    run.writeStart = run.timings.clock->now();
    DFUOperation program;
    if (!DFUConfigurator::getMemoryMap(static_cast<std::uint32_t>(run.mcuType), program))
        throw Refusal("UNKNOWN DEV TYPE! Terminating init of this element.");
    program.command = DFUCommand::Program;
    program.programMemory = 0;
    program.wholeRange = true;
    program.preparsedImage = run.configurator.flashBuffer();
    program.filePath = run.firmwarePath;
    if (run.configurator.run(program))
        return true;
    if (last)
        throw Refusal("Error during FLASH update, terminating upgrade of this element.");
    monitorLog("");
    monitorLog("FLASH upgrade FAILED. Re-try in case of validation problems...");
    run.retryPause();
    return false;
}

/// One attempt: the upgrade start again (after the first), the identity,
/// the erase and the program step.
Attempt flashAttempt(FlashRun& run, std::uint32_t attempt, bool last)
{
    withMonitor([&](IProgressMonitor& monitor) {
        monitor.setMainRange(run.mcuType == mcuWithoutIdentity ? 4 : 5);
        monitor.setPartialText("");
    });
    if (attempt > 0) {
        if (!run.configurator.refreshExecutor()) {
            monitorLog("VexoCOnnectionCan't be established.");
            throw Refusal("VexoCOnnectionCan't be established, ID: " +
                          std::to_string(run.configurator.getElementId()));
        }
        if (!run.configurator.sendUpgradeStart())
            return Attempt::StartFailed;
    }
    BufferHolder::getInstance()->activate();
    run.attemptStart = run.timings.clock->now();
    if (!readIdentity(run, last) || !eraseStep(run, last) || !programStep(run, last))
        return Attempt::Retry;
    return Attempt::Written;
}

/// The written unit: its application start and its booking.
bool startWrittenUnit(FlashRun& run)
{
    const auto writeMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(run.timings.clock->now() - run.writeStart).count();
    JOX_LOG(LogLevel::Info, "FLASH write done (total: " << writeMs / 1000 << " s, cost of 1%: " << writeMs / 100
                                                        << " ms)");
    withMonitor([](IProgressMonitor& monitor) {
        monitor.stepMain();
        monitor.setPartialText("Starting program");
    });
    const bool started = run.configurator.startLaunchProcedure(static_cast<std::uint32_t>(run.mcuType));
    if (!started)
        JOX_LOG(LogLevel::Info, "Error during Program launch, continue anyway.");
    JOX_LOG(LogLevel::Info, "Element : " << run.id << ", app started...");
    run.timings.clock->sleepFor(run.timings.applicationStartPause);
    withMonitor([](IProgressMonitor& monitor) { monitor.stepMain(); });
    BufferHolder::getInstance()->deactivate();
    run.book.addUpgraded(run.id);
    IUpgradeBook& registry = run.book;
    if (!started) {
        // Written and validated, but not running: not a success.
        monitorLog("Element " + std::to_string(run.id) + " upgrade - application start FAILED.");
        registry.addResult(run.id, false, "Firmware written, but the application could not be started.");
        return false;
    }
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(run.timings.clock->now() - run.attemptStart).count();
    monitorLog("Element " + std::to_string(run.id) + " upgrade SUCCESS (total time: " + std::to_string(seconds) +
               " s)");
    registry.addResult(run.id, true, "");
    return true;
}

/// Books a refused unit. A mismatching hardware type leaves the unit to
/// its own type's pass; any other refusal is final for this run.
void bookRefusal(IUpgradeBook& book, const Refusal& refusal, std::uint32_t id)
{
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
        book.addUpgraded(id);
        suffix = "No retry will be performed.";
        reason += suffix;
    }
    monitorLog("Element " + std::to_string(id) + " upgrade - Not performed. " + suffix);
    book.addResult(id, false, reason);
}

/// The attempts until one wrote the unit; false after a failed upgrade start
/// (booked, and the unit's upgrade is not stopped).
std::optional<bool> runAttempts(FlashRun& run, std::uint32_t maxAttempts)
{
    if (run.mcuType == McuType::None)
        throw Refusal("UNKNOWN DEV TYPE! Terminating init of this element.");
    if (run.id != usbElementId)
        withMonitor([&](IProgressMonitor& monitor) { monitor.setMainText("UPGRADE ID: " + std::to_string(run.id)); });
    const std::uint32_t attempts = std::max<std::uint32_t>(maxAttempts, 1);
    for (std::uint32_t attempt = 0;; ++attempt) {
        switch (flashAttempt(run, attempt, attempt + 1 >= attempts)) {
        case Attempt::Written: return startWrittenUnit(run);
        case Attempt::StartFailed: return std::nullopt;
        case Attempt::Retry: break;
        }
    }
}

/// A file that cannot be written is refused before the unit hears of the
/// upgrade, so nothing of it is erased.
bool refuseUnusableFile(const FlashRun& run)
{
    if (run.mcuType == McuType::None)
        return false; // refused as an unknown type once the upgrade started
    std::string unusable;
    if (DFUConfigurator::checkFirmwareFile(static_cast<std::uint32_t>(run.mcuType), run.firmwarePath, unusable))
        return false;
    monitorLog(unusable + " Nothing was sent to the unit.");
    run.book.addResult(run.configurator.getElementId(), false, unusable);
    return true;
}

} // namespace

bool DFUAgent::flashElement(DFUConfigurator& configurator, std::string firmwarePath, std::uint16_t vendorId,
                            std::uint16_t hwType, std::uint16_t, std::uint32_t* outId, bool, bool erase)
{
    JOX_TRACE_SCOPE("JOX::DFUAgent::flashElement", LogLevel::Info);
    FlashRun run{book_, configurator, timings_, firmwarePath, getDeviceType(vendorId, hwType), hwType, outId, erase,
                 configurator.getElementId()};
    run.setOutId(usbElementId);
    if (refuseUnusableFile(run))
        return false;
    configurator.prepareFlashBuffer(static_cast<std::uint32_t>(run.mcuType), firmwarePath);
    if (!configurator.sendUpgradeStart())
        return bookStartFailure(book_, configurator);

    bool result = false;
    try {
        const std::optional<bool> written = runAttempts(run, maxAttempts);
        if (!written)
            return bookStartFailure(book_, configurator);
        result = *written;
    } catch (const Refusal& refusal) {
        bookRefusal(book_, refusal, run.id);
    } catch (const std::exception& e) {
        // Nothing below is expected to throw; should it, the unit is not
        // tried again in this run.
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
        monitorLog("Element " + std::to_string(run.id) + " upgrade - Not performed. No retry will be performed.");
        book_.addUpgraded(run.id);
        book_.addResult(run.id, false, std::string(e.what()) + " No retry will be performed.");
    } catch (...) {
        JOX_LOG(LogLevel::Error, "Some unexpexted ERROR has happened!");
        monitorLog("Some unexpexted ERROR has happened!");
        book_.addResult(run.id, false, "Some unexpexted ERROR has happened!");
    }

    configurator.stop();
    removeDumpFile();
    BufferHolder::getInstance()->deactivate();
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
