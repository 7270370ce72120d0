#pragma once

#include <sim_bootloader/bootloader_chip.h>
#include <sim_bootloader/bootloader_identity.h>
#include <sim_bootloader/bootloader_reply.h>

#include <core/version_info.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace JOX::sim {

/// A unit's DFU bootloader: FLASH and EEPROM memories (the EEPROM holding the
/// unit's identity record), the DFU state machine of the class requests
/// (DNLOAD, UPLOAD, GETSTATUS, CLRSTATUS, GETSTATE, ABORT) and the bootloader
/// commands carried by DNLOAD: select memory and page, erase (of the
/// application region, or of a size rounded up to whole pages unless exact
/// erases are asked for) that stays busy for a number of status polls, read, blank check, program,
/// start application and the CRC32 command. Programming only clears bits, as
/// flash does, so a missing erase shows. Faults can be injected.
///
/// The same model answers the USB road (through a control-transfer adapter
/// or an emulated USB device) and the tunnel through a unit's link.
/// Thread-safe: every call takes the model's lock, so a test may inspect it
/// while another thread serves requests.
class BootloaderModel {
public:
    explicit BootloaderModel(BootloaderChip chip, BootloaderIdentity identity = {});
    ~BootloaderModel();

    BootloaderModel(const BootloaderModel&) = delete;
    BootloaderModel& operator=(const BootloaderModel&) = delete;

    /// One DFU class request. `dataOut` is the OUT data stage; `length` the
    /// wLength of an IN request (the reply holds at most that many bytes).
    [[nodiscard]] BootloaderReply controlTransfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                                  std::uint16_t index, std::span<const std::uint8_t> dataOut,
                                                  std::uint16_t length);

    /// The unit was asked (over its link) to start its application.
    void startApplication();

    /// The unit restarted into its bootloader: the DFU state machine starts
    /// afresh (dfuIDLE, status OK, FLASH and page 0 selected, nothing pending,
    /// no erase running, application not started). Memories, fault settings
    /// and the request records stay.
    void reset();

    /// The version the application in FLASH carries in its stamp
    /// (`ApplicationStamp`, at the start of the application region); empty
    /// when it carries none.
    [[nodiscard]] std::optional<VersionInfo> applicationVersion() const;

    const BootloaderChip& chip() const { return chip_; }

    // Memories, by memory index. Outside the memory: 0xFF / ignored.
    std::uint8_t flashByte(std::uint32_t index) const;
    std::uint8_t eepromByte(std::uint32_t index) const;
    std::vector<std::uint8_t> flash(std::uint32_t first, std::uint32_t count) const;
    std::vector<std::uint8_t> eeprom() const;
    /// Sets bytes directly, as a stuck cell or earlier contents would be.
    void setFlash(std::uint32_t first, std::span<const std::uint8_t> bytes);
    void setEeprom(std::uint32_t first, std::span<const std::uint8_t> bytes);

    /// Whether the application was started (start-application command and
    /// the empty DNLOAD, or `startApplication`).
    bool applicationStarted() const;
    /// The DNLOAD data of every command received, in order.
    std::vector<std::vector<std::uint8_t>> commands() const;
    /// Number of requests of a kind (bRequest) received.
    std::size_t requestCount(std::uint8_t request) const;
    /// wValue of every DNLOAD and UPLOAD, in order.
    std::vector<std::uint16_t> blockNumbers() const;
    /// Number of erases carried out.
    std::size_t eraseCount() const;

    // Fault injection.
    /// Status polls that report the erase running (default 3).
    void setEraseBusyPolls(int polls);
    /// An erase with a size clears exactly that many bytes from the start of
    /// the application region, as a bootloader that takes the size
    /// literally would; by default it clears whole FLASH pages.
    void setExactErase(bool on);
    /// The next `count` requests of any kind get no answer.
    void dropRequests(int count);
    /// The next `times` read-backs covering `index` return `value` there.
    void corruptReads(std::uint32_t index, std::uint8_t value, int times);
    /// Program commands are stalled (write protection).
    void setWriteProtected(bool on);
    /// Uploads return `missing` bytes fewer than asked for.
    void setShortUploads(std::size_t missing);
    /// Every status answer has `length` bytes instead of 6 (0: normal).
    void setStatusLength(std::size_t length);

private:
    struct State;
    [[nodiscard]] BootloaderReply download(std::span<const std::uint8_t> data, std::uint16_t block);
    // The bootloader commands a DNLOAD carries, one step each; a form that no
    // step takes stalls.
    [[nodiscard]] BootloaderReply runCommand(std::span<const std::uint8_t> data);
    [[nodiscard]] BootloaderReply selectCommand(std::span<const std::uint8_t> data);
    [[nodiscard]] BootloaderReply eraseCommand(std::span<const std::uint8_t> data);
    [[nodiscard]] BootloaderReply crcCommand(std::span<const std::uint8_t> data);
    [[nodiscard]] BootloaderReply readCommand(std::span<const std::uint8_t> data);
    [[nodiscard]] BootloaderReply blankCheckCommand(std::span<const std::uint8_t> data);
    [[nodiscard]] BootloaderReply programCommand(std::span<const std::uint8_t> data);
    [[nodiscard]] BootloaderReply stall();
    /// Memory index of a 16-bit command address in the selected memory and
    /// page; false outside the memory.
    [[nodiscard]] bool toIndex(std::uint16_t low, std::uint32_t& out) const;
    /// The address range of a read, blank check or program command (all at
    /// least 6 bytes long); false, with the address error set, outside the
    /// selected memory.
    [[nodiscard]] bool commandRange(std::span<const std::uint8_t> data, std::uint32_t& first, std::uint32_t& last);
    [[nodiscard]] BootloaderReply upload(std::uint16_t length);
    [[nodiscard]] BootloaderReply status();
    void fail(std::uint8_t status);

    const BootloaderChip chip_;
    mutable std::mutex mutex_;
    std::unique_ptr<State> state_;
};

} // namespace JOX::sim
