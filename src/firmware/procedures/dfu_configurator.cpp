/*
 * Drives a unit's bootloader through erase and launch, either directly over USB or tunnelled
 * through the unit's link. Erase and launch each fill a `DFUOperation` from the MCU's memory map
 * and pass it through `run` to `execute`, which works on the shared `device_`. The start and stop
 * frames and the executor refresh matter for the tunnel only; on USB they return without doing
 * anything. A firmware image kept in `flashBuffer_` sets the size of a later erase, while
 * `checkFirmwareFile` loads its own temporary image and leaves no state behind.
 */
#include "image/dfu_buffer_writer_p.h"
#include "procedures/dfu_configurator_p.h"
#include "procedures/dfu_operation_p.h"
#include "transport/idfu_connection_manager_p.h"
#include "transport/idfu_control_transfer_p.h"
#include "transport/idfu_element_p.h"
#include "transport/idfu_sender_p.h"

#include "log_p.h"
#include "transport/tunnel_frames_p.h"

#include <core/file/file_helpers.h>
#include <core/jox_config_manager.h>
#include <unit/default_send_msg.h>
#include <unit/message_type.h>

namespace JOX {

namespace {
constexpr int upgradeStartAttempts = 3;
// Counts look-ups in total, so three attempts have two pauses between them.
constexpr int refreshAttempts = 3;

/// The memory layout of each MCU a unit's bootloader runs on (the fields of
/// `DFUOperation` that `getMemoryMap` fills).
struct MemoryMap {
    std::int32_t mcuType;
    // Last flash address, inclusive: image buffers are sized with `flashLast + 1`, so 0x41FFF
    // gives 0x42000 bytes.
    std::uint32_t flashLast;
    // The application region, both ends inclusive; `checkFirmwareFile` refuses an image with data
    // outside it.
    std::uint32_t programFirst;
    std::uint32_t programLast;
    std::uint64_t flashPageSize;
    std::uint32_t bootFirst;
    std::uint32_t bootLast;
    std::uint64_t eepromSize;
    std::uint64_t eepromPageSize;
    std::uint32_t addressOffset;
};

// One row for each supported MCU type. A type missing here can be neither checked nor erased, but
// it can still be launched.
constexpr MemoryMap memoryMaps[] = {
    {.mcuType = McuType::AtXmega256A3U,
     .flashLast = 0x41FFF,
     .programFirst = 0,
     .programLast = 0x3FFFF,
     .flashPageSize = 512,
     .bootFirst = 0x40000,
     .bootLast = 0x41FFF,
     .eepromSize = 1024,
     .eepromPageSize = 32,
     .addressOffset = 0},
    {.mcuType = McuType::AtSam3X8C,
     .flashLast = 0xFFFFF,
     .programFirst = 0xC0000,
     .programLast = 0xFFFFF,
     .flashPageSize = 256,
     .bootFirst = 0,
     .bootLast = 0x7FFFF,
     .eepromSize = 1024,
     .eepromPageSize = 512,
     .addressOffset = 0},
    // No boot region to keep clear (first > last) and no EEPROM.
    {.mcuType = McuType::Stm32H7S7L8H6H,
     .flashLast = 0x8000000,
     .programFirst = 0,
     .programLast = 0x8000000,
     .flashPageSize = 512,
     .bootFirst = 1,
     .bootLast = 0,
     .eepromSize = 0,
     .eepromPageSize = 0,
     .addressOffset = 0x70000000},
};
} // namespace

// A USB device has no element or sender. Its ID 65530 is the value that the upgrade entry treats
// as having no unit to book.
DFUConfigurator::DFUConfigurator(std::shared_ptr<IDFUControlTransfer> usb, std::uint16_t interfaceNumber)
    : mode_(Mode::UsbBootloader)
{
    device_.kind = DFUTransportKind::Usb;
    device_.usb = std::move(usb);
    device_.interfaceNumber = interfaceNumber;
    device_.elementId = 65530;
}

// The sender comes from the element and is not set here when the element is null, which is why
// `sendUpgradeStart` and `stop` test it before use. The connection manager is kept as a plain
// pointer and is needed again by `refreshExecutor`, so it must still exist then.
DFUConfigurator::DFUConfigurator(IDFUConnectionManager* connectionManager, std::shared_ptr<IDFUElement> element,
                                 std::uint32_t elementId)
    : mode_(Mode::ConnectionManager), connectionManager_(connectionManager)
{
    device_.kind = DFUTransportKind::Tunnel;
    device_.interfaceNumber = 0;
    device_.elementId = elementId;
    device_.element = std::move(element);
    if (device_.element)
        device_.sender = device_.element->getSender();
}

// Does not call `stop`; ending a tunnelled upgrade takes an explicit call.
DFUConfigurator::~DFUConfigurator() = default;

bool DFUConfigurator::getMemoryMap(std::uint32_t mcuType, DFUOperation& out)
{
    // Resetting first means an unknown type leaves a default operation rather than fields of an
    // earlier one; `startLaunchProcedure` relies on this when it ignores the result.
    out = DFUOperation{};
    for (const MemoryMap& map : memoryMaps) {
        if (static_cast<std::uint32_t>(map.mcuType) != mcuType)
            continue;
        out.mcuType = map.mcuType;
        out.flashLast = map.flashLast;
        out.programFirst = map.programFirst;
        out.programLast = map.programLast;
        out.flashPageSize = map.flashPageSize;
        out.bootFirst = map.bootFirst;
        out.bootLast = map.bootLast;
        out.eepromSize = map.eepromSize;
        out.eepromPageSize = map.eepromPageSize;
        out.addressOffset = map.addressOffset;
        return true;
    }
    return false;
}

// Loads the file into a temporary image and tests it against the MCU's map without contacting a
// unit. `failure` is written only when the answer is false. For example, a file for the AtSam3X8C
// with data from 0x80000 lies within the flash but starts below 0xC0000, so it is refused.
bool DFUConfigurator::checkFirmwareFile(std::uint32_t mcuType, const std::string& path, std::string& failure)
{
    DFUOperation map;
    if (!getMemoryMap(mcuType, map)) {
        failure = "No memory map for MCU type " + std::to_string(mcuType) + ".";
        return false;
    }
    const std::string name = "The firmware file " + fileNameOf(path);
    DFUBufferWriter image;
    if (!image.init(map.flashLast + 1, map.flashPageSize)) {
        failure = name + " cannot be checked: no memory for its image.";
        return false;
    }
    if (!image.loadHexFile(path, map.addressOffset, false)) {
        failure = name + " cannot be used: " + image.loadFailure();
        return false;
    }
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    if (!image.findDataRange(first, last)) {
        failure = name + " holds no data.";
        return false;
    }
    // The writer refuses such data only after the erase: the unit would be
    // left without its application.
    if (first < map.programFirst || last > map.programLast) {
        failure = name + " reaches outside the application region of the unit's MCU.";
        return false;
    }
    return true;
}

// Keeps an image for the Stm32H7S7L8H6H only. The old buffer is dropped first and the new one is
// stored only after a complete load, so any failure leaves `flashBuffer_` null. Nothing is
// reported; `eraseFlash` then runs with an erase size of 0.
void DFUConfigurator::prepareFlashBuffer(std::uint32_t mcuType, const std::string& firmwarePath)
{
    flashBuffer_.reset();
    DFUOperation map;
    if (mcuType != McuType::Stm32H7S7L8H6H || firmwarePath.empty() || !getMemoryMap(mcuType, map))
        return;
    auto image = std::make_unique<DFUBufferWriter>();
    if (!image->init(map.flashLast + 1, map.flashPageSize))
        return;
    image->addressOffset = map.addressOffset;
    if (image->loadHexFile(firmwarePath, map.addressOffset, true))
        flashBuffer_ = std::move(image);
}

bool DFUConfigurator::eraseFlash(std::uint32_t mcuType, const std::string& firmwarePath)
{
    DFUOperation operation;
    if (!getMemoryMap(mcuType, operation)) {
        // An erase without the map would clear a region that is not known.
        JOX_LOG(LogLevel::Error, "No memory map for MCU type " << mcuType << ": nothing erased.");
        return false;
    }
    operation.command = DFUCommand::Erase;
    operation.memoryId = 0;
    operation.eraseSize = 0;
    // An image prepared earlier is used as it stands, and `firmwarePath` is not read then.
    if (!flashBuffer_ && mcuType == McuType::Stm32H7S7L8H6H && !firmwarePath.empty())
        prepareFlashBuffer(mcuType, firmwarePath);
    if (flashBuffer_) {
        // The loaded extent, rounded up to whole 64 KiB blocks.
        const std::uint32_t high = flashBuffer_->dataLast;
        // `dataLast` is inclusive, so adding 0x10000 and clearing the low 16 bits rounds `high +
        // 1` up. A last address of 0xFFFF gives 0x10000, exactly one block, while 0x10000 gives
        // 0x20000 because one byte already lies in the second block.
        operation.eraseSize = (high + 0x10000u) & ~0xFFFFu;
        JOX_LOG(LogLevel::Info, "Flash data range: 0 - 0x" << std::hex << (high + 1) << ", erase aligned: 0x"
                                                           << operation.eraseSize);
    }
    return run(operation);
}

bool DFUConfigurator::startLaunchProcedure(std::uint32_t mcuType)
{
    JOX_TRACE_SCOPE("JOX::DFUConfigurator::startLaunchProcedure", LogLevel::Info);
    // Starting needs no memory map: a type without one is started by the
    // bootloader's own command.
    DFUOperation operation;
    (void)getMemoryMap(mcuType, operation);
    operation.command = DFUCommand::Launch;
    return run(operation);
}

bool DFUConfigurator::run(DFUOperation& operation)
{
    JOX_TRACE_SCOPE("JOX::DFUConfigurator::run", LogLevel::Info);
    // Set before `execute` so that the device carries the MCU type of this operation and not that
    // of the previous one; a launch without a map passes on the default type.
    device_.mcuType = operation.mcuType;
    return execute(operation);
}

// Repeats the request only when no reply came; a reply ends the loop at once, so a refusal is
// returned as false without another attempt. With the default time-out of 5000 ms, a silent unit
// can hold the caller for about 15 seconds (3 x 5000 ms).
bool DFUConfigurator::sendUpgradeStart()
{
    if (device_.kind == DFUTransportKind::Usb)
        return true;
    for (int attempt = 1; attempt <= upgradeStartAttempts; ++attempt) {
        std::uint8_t sequence = 0;
        // Built anew for each attempt, which also fills in the sequence number that is logged.
        std::unique_ptr<DefaultSendMsg> message =
            detail::buildHeaderOnly(MessageType::BootloaderConfigurator, device_.elementId, sequence);
        JOX_LOG(LogLevel::Info, "Sending SW UPGRADE Start (attempt " << attempt << "/" << upgradeStartAttempts
                                                                     << "), SEQ: " << static_cast<int>(sequence));
        if (!device_.sender) {
            JOX_LOG(LogLevel::Error, "PROXY is null, can't send SW UPGRADE START!");
            return false;
        }
        if (!message)
            return false;
        const std::optional<bool> reply = device_.sender->sendAndWait(*message, device_.timings.upgradeStartReplyMs);
        if (!reply) {
            JOX_LOG(LogLevel::Error, "NO REPLY RECEIVED for SW UPGRADE Start (attempt " << attempt << "/"
                                                                                        << upgradeStartAttempts << ")");
            // A unit known to be gone cannot answer, so the remaining attempts and their reply
            // waits are skipped.
            if (device_.sender->unitGone()) {
                JOX_LOG(LogLevel::Error, "Unit " << device_.elementId << " is gone: SW UPGRADE Start not sent again.");
                return false;
            }
            continue;
        }
        JOX_LOG(LogLevel::Info, "Reply msg received with status: " << (*reply ? 1 : 0));
        return *reply;
    }
    return false;
}

void DFUConfigurator::stop()
{
    JOX_TRACE_SCOPE("JOX::DFUConfigurator::stop", LogLevel::Info);
    if (device_.kind != DFUTransportKind::Tunnel)
        return;
    if (!device_.sender) {
        // Without the unit's sender the frame cannot go out.
        JOX_LOG(LogLevel::Warning, "No sender for element " << device_.elementId << ", upgrade stop not sent.");
        return;
    }
    std::uint8_t sequence = 0;
    std::unique_ptr<DefaultSendMsg> message =
        detail::buildHeaderOnly(MessageType::BootloaderConfiguratorStop, device_.elementId, sequence);
    if (!message)
        return;
    JOX_LOG(LogLevel::Info, "Sending message with SEQ: " << static_cast<int>(sequence));
    // Nothing waits for the unit's answer, but a frame that did not go out
    // leaves the unit in its upgrade: say so.
    if (!device_.sender->send(*message))
        JOX_LOG(LogLevel::Warning, "Upgrade stop for element " << device_.elementId << " could not be sent.");
    // Taken even when the send failed; only the early returns above skip it.
    device_.clock->sleepFor(device_.timings.stopPause);
}

// Fetches the element and its sender again from the connection manager, for use after the unit's
// connection may have changed. With the default pause, a unit that is not found costs two pauses
// of 1000 ms before the answer is false. The old element and sender stay in place on failure.
bool DFUConfigurator::refreshExecutor()
{
    if (mode_ != Mode::ConnectionManager)
        return true;
    for (int retriesLeft = refreshAttempts; retriesLeft > 0; --retriesLeft) {
        JOX_TRACE_SCOPE("Trying to refresh ID: " + std::to_string(device_.elementId), LogLevel::Info);
        if (connectionManager_ == nullptr)
            return false;
        std::shared_ptr<IDFUElement> element = connectionManager_->getElement(device_.elementId);
        if (element) {
            device_.element = std::move(element);
            // Replaced together with the element so that both come from the same refresh. The
            // result true depends on the element alone; the methods that send check the sender
            // themselves.
            device_.sender = connectionManager_->getProxy(device_.elementId);
            return true;
        }
        JOX_LOG(LogLevel::Info, "Can't get executor to ID: " << device_.elementId << ", retry: " << retriesLeft);
        // No pause after the last attempt, as no look-up follows it.
        if (retriesLeft > 1)
            device_.clock->sleepFor(device_.timings.executorRefreshPause);
    }
    return false;
}

} // namespace JOX
