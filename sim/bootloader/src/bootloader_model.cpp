/*
 * Emulates one DFU bootloader: controlTransfer counts each request, applies injected drops and
 * passes it to the download, upload or status step. A DNLOAD carries a command; a command that
 * produces bytes leaves them in the shared State, and a following UPLOAD fetches them. A failure
 * enters the error state, which refuses further commands until CLRSTATUS, ABORT or reset. After
 * construction, public methods that touch State take the mutex, while private steps expect it
 * held; the mutex is not recursive, so a private step must not call a public accessor.
 */
#include <sim_bootloader/application_stamp.h>
#include <sim_bootloader/bootloader_model.h>

#include <dfu_protocol/dfu_crc32.h>
#include <dfu_protocol/dfu_status.h>

#include "sparse_memory_p.h"

#include <algorithm>
#include <array>
#include <map>

namespace JOX::sim {

namespace {
constexpr std::uint8_t memoryFlash = 0;
constexpr std::uint8_t memoryEeprom = 1;
// A program command is a 6-byte header, optional padding, the data and a 16-byte suffix whose
// content is not checked.
constexpr std::size_t programSuffix = 16;
constexpr std::size_t programHeader = 6;
} // namespace

struct BootloaderModel::State {
    State(const BootloaderChip& chip) : flash(chip.flashSize), eeprom(chip.eepromSize) {}

    detail::SparseMemory flash;
    detail::SparseMemory eeprom;
    std::uint8_t status = DFUStatusCode::Ok;
    std::uint8_t state = DFUState::Idle;
    std::uint8_t memory = memoryFlash;
    std::uint16_t page = 0;
    // Answer bytes waiting for an UPLOAD. A new command, an UPLOAD, an ABORT or a failure empties
    // it, so an answer can be fetched only once.
    std::vector<std::uint8_t> pending;
    bool startArmed = false;
    bool started = false;
    int eraseBusyPolls = 3;
    bool exactErase = false;
    // Status polls that will still report the erase running. Above zero, UPLOADs and DNLOADs with
    // data are refused. busyTotal keeps the starting number for the progress figure.
    int busyLeft = 0;
    int busyTotal = 0;
    int dropRequests = 0;
    // index -> (value, reads left)
    std::map<std::uint32_t, std::pair<std::uint8_t, int>> readFaults;
    bool writeProtected = false;
    std::size_t shortUploads = 0;
    std::size_t statusLength = 6;
    std::vector<std::vector<std::uint8_t>> commands;
    std::map<std::uint8_t, std::size_t> counts;
    std::vector<std::uint16_t> blocks;
    std::size_t erases = 0;

    /// The memory the last select command chose.
    detail::SparseMemory& selected() { return memory == memoryEeprom ? eeprom : flash; }
    const detail::SparseMemory& selected() const { return memory == memoryEeprom ? eeprom : flash; }
};

// State is built from chip_, not from the moved-from parameter; this works because chip_ is
// declared before state_ and so is initialised first.
BootloaderModel::BootloaderModel(BootloaderChip chip, BootloaderIdentity identity)
    : chip_(std::move(chip)), state_(std::make_unique<State>(chip_))
{
    // The 16-byte record must fit whole, so the EEPROM needs at least 0x80 bytes; a chip without
    // EEPROM gets no record.
    if (chip_.eepromSize >= BootloaderIdentity::EepromOffset + 16) {
        const auto record = identity.encode();
        for (std::size_t i = 0; i < record.size(); ++i)
            state_->eeprom.set(static_cast<std::uint32_t>(BootloaderIdentity::EepromOffset + i), record[i]);
    }
}

BootloaderModel::~BootloaderModel() = default;

// Stores the error for a later GETSTATUS and drops any waiting answer. The reply is the caller's
// choice: some still acknowledge the transfer, so the host learns of the error only by polling,
// while others stall.
void BootloaderModel::fail(std::uint8_t status)
{
    state_->status = status;
    state_->state = DFUState::Error;
    state_->pending.clear();
}

BootloaderReply BootloaderModel::controlTransfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                                 std::uint16_t index, std::span<const std::uint8_t> dataOut,
                                                 std::uint16_t length)
{
    (void)index;
    std::lock_guard<std::mutex> lock(mutex_);
    State& s = *state_;
    // Counted before a drop is decided, so requestCount includes unanswered requests, while block
    // numbers and commands are recorded only for requests that get through.
    ++s.counts[request];
    if (s.dropRequests > 0) {
        --s.dropRequests;
        return {BootloaderReply::Outcome::NoAnswer, {}};
    }
    const bool in = requestType == DFURequest::RequestTypeIn;
    // An unknown request type stalls without touching status or state, unlike a known request in
    // the wrong direction, which leaves the switch and ends in fail().
    if (!in && requestType != DFURequest::RequestTypeOut)
        return {BootloaderReply::Outcome::Stall, {}};

    switch (request) {
    case DFURequest::Download:
        if (in)
            break;
        s.blocks.push_back(value);
        return download(dataOut, value);
    case DFURequest::Upload:
        if (!in)
            break;
        s.blocks.push_back(value);
        return upload(length);
    case DFURequest::GetStatus: {
        if (!in)
            break;
        BootloaderReply reply = status();
        if (reply.data.size() > length)
            reply.data.resize(length);
        return reply;
    }
    case DFURequest::ClearStatus:
        if (in)
            break;
        // Leaves a waiting answer in place, whereas ABORT drops it. Neither request ends a running
        // erase, because busyLeft is untouched.
        s.status = DFUStatusCode::Ok;
        s.state = DFUState::Idle;
        return {};
    case DFURequest::GetState:
        if (!in || length < 1)
            break;
        // Shows a running erase but does not count it down; only GETSTATUS does, so polling with
        // GETSTATE alone never sees the erase finish.
        return {BootloaderReply::Outcome::Ack, {s.busyLeft > 0 ? DFUState::DownloadBusy : s.state}};
    case DFURequest::Abort:
        if (in)
            break;
        s.state = DFUState::Idle;
        s.status = DFUStatusCode::Ok;
        s.pending.clear();
        return {};
    default:
        break;
    }
    fail(DFUStatusCode::ErrStalledPkt);
    return {BootloaderReply::Outcome::Stall, {}};
}

// Byte 0 is the status, bytes 1 to 3 the poll timeout (zero here) and byte 4 the state. During an
// erase, byte 5 holds the percentage done and each call uses up one busy poll: with a total of 3
// the polls report 0, 33 and 66, and the fourth shows the stored status and state.
BootloaderReply BootloaderModel::status()
{
    State& s = *state_;
    std::vector<std::uint8_t> answer(6, 0);
    if (s.busyLeft > 0) {
        answer[0] = DFUStatusCode::ErrNotDone;
        answer[4] = DFUState::DownloadBusy;
        answer[5] = static_cast<std::uint8_t>(100 * (s.busyTotal - s.busyLeft) / s.busyTotal);
        --s.busyLeft;
    } else {
        answer[0] = s.status;
        answer[4] = s.state;
    }
    // A shorter injected length cuts the answer and a longer one pads it with zeros;
    // controlTransfer still limits it to wLength.
    answer.resize(s.statusLength);
    return {BootloaderReply::Outcome::Ack, std::move(answer)};
}

BootloaderReply BootloaderModel::upload(std::uint16_t length)
{
    State& s = *state_;
    if (s.state == DFUState::Error || s.busyLeft > 0 || s.pending.empty()) {
        fail(DFUStatusCode::ErrStalledPkt);
        return {BootloaderReply::Outcome::Stall, {}};
    }
    std::size_t count = std::min<std::size_t>(length, s.pending.size());
    // The shortage is capped at count, so the unsigned subtraction cannot wrap: 4 bytes with 10
    // missing give an empty answer.
    count -= std::min(count, s.shortUploads);
    std::vector<std::uint8_t> data(s.pending.begin(), s.pending.begin() + static_cast<std::ptrdiff_t>(count));
    // Dropped whole even when fewer bytes were sent, so a second UPLOAD cannot fetch the rest and
    // stalls.
    s.pending.clear();
    s.state = DFUState::UploadIdle;
    return {BootloaderReply::Outcome::Ack, std::move(data)};
}

BootloaderReply BootloaderModel::download(std::span<const std::uint8_t> data, std::uint16_t block)
{
    (void)block;
    State& s = *state_;
    // Tested before the error and busy checks, so an empty DNLOAD is acknowledged in any state. It
    // is not recorded in commands.
    if (data.empty()) {
        // An empty DNLOAD after the start-application command leaves DFU mode.
        if (s.startArmed)
            s.started = true;
        return {};
    }
    if (s.state == DFUState::Error || s.busyLeft > 0)
        return stall();
    s.commands.emplace_back(data.begin(), data.end());
    // Each accepted command starts from status OK with no answer waiting, so a step only has to
    // report its own failure and an old answer cannot be mistaken for a new one.
    s.status = DFUStatusCode::Ok;
    s.state = DFUState::DownloadIdle;
    s.pending.clear();
    return runCommand(data);
}

// Picks the step by the first two bytes and the length. The length tests let the erase and CRC
// steps index data without checking again, so keep them when adding a form. download() has ruled
// out empty data, so data[0] exists.
BootloaderReply BootloaderModel::runCommand(std::span<const std::uint8_t> data)
{
    const std::uint8_t command = data[0];
    // 0xFF matches no sub-command below, so a one-byte command stalls.
    const std::uint8_t sub = data.size() > 1 ? data[1] : 0xFF;
    if (command == 0x06 && sub == 0x03 && data.size() >= 4)
        return selectCommand(data);
    if (command == 0x04 && sub == 0x00 && data.size() >= 3 && data[2] == 0xFF &&
        (data.size() == 3 || data.size() == 7))
        return eraseCommand(data);
    if (command == 0x04 && sub == 0x03 &&
        ((data.size() == 3 && data[2] == 0x00) || (data.size() == 5 && data[2] == 0x01))) {
        // Start by reset (00) or by a jump to an address (01 AH AL); either
        // happens with the empty DNLOAD that follows.
        state_->startArmed = true;
        return {};
    }
    if (command == 0x04 && sub == 0x01 && data.size() == 10)
        return crcCommand(data);
    if (command == 0x03 && sub == 0x00 && data.size() == 6)
        return readCommand(data);
    if (command == 0x03 && sub == 0x01 && data.size() == 6)
        return blankCheckCommand(data);
    if (command == 0x01 && sub == 0x00 && data.size() >= programHeader + programSuffix)
        return programCommand(data);
    return stall();
}

BootloaderReply BootloaderModel::stall()
{
    fail(DFUStatusCode::ErrStalledPkt);
    return {BootloaderReply::Outcome::Stall, {}};
}

bool BootloaderModel::toIndex(std::uint16_t low, std::uint32_t& out) const
{
    const State& s = *state_;
    std::uint64_t address = (std::uint64_t{s.page} << 16) | low;
    if (s.memory == memoryFlash) {
        // With offset 0x70000000, page 0x7000 and low 0x0200 give address 0x70000200 and index
        // 0x200. Page 0, left by a memory select or a reset, lies below that offset, so the host
        // must select a page first.
        if (address < chip_.flashAddressOffset)
            return false;
        address -= chip_.flashAddressOffset;
    }
    if (address >= s.selected().size())
        return false;
    out = static_cast<std::uint32_t>(address);
    return true;
}

// Bytes 2 to 5 hold the first and last address, big-endian and both inclusive. Both use the
// selected page, so one command covers at most 64 KiB and cannot cross into the next page. On
// success last is not below first, which the callers' byte counts rely on.
bool BootloaderModel::commandRange(std::span<const std::uint8_t> data, std::uint32_t& first, std::uint32_t& last)
{
    if (data.size() >= 6) {
        const auto low = static_cast<std::uint16_t>((data[2] << 8) | data[3]);
        const auto high = static_cast<std::uint16_t>((data[4] << 8) | data[5]);
        if (low <= high && toIndex(low, first) && toIndex(high, last))
            return true;
    }
    fail(DFUStatusCode::ErrAddress);
    return false;
}

BootloaderReply BootloaderModel::selectCommand(std::span<const std::uint8_t> data)
{
    State& s = *state_;
    if (data[2] == 0x00 && data.size() == 4) {
        if (data[3] == memoryFlash || (data[3] == memoryEeprom && chip_.eepromSize > 0)) {
            s.memory = data[3];
            // Selecting a memory discards the page, so the host must select the memory first and
            // the page after it.
            s.page = 0;
        } else {
            // The transfer is still acknowledged; the host sees ErrTarget with its next GETSTATUS.
            fail(DFUStatusCode::ErrTarget);
        }
        return {};
    }
    if (data[2] == 0x01 && data.size() == 5) {
        s.page = static_cast<std::uint16_t>((data[3] << 8) | data[4]);
        return {};
    }
    return stall();
}

BootloaderReply BootloaderModel::eraseCommand(std::span<const std::uint8_t> data)
{
    State& s = *state_;
    detail::SparseMemory& memory = s.selected();
    std::uint32_t first = 0;
    // An EEPROM is erased whole, identity record included, whatever size the command gives. The
    // subtraction cannot wrap there, because selectCommand refuses EEPROM on a chip that has none.
    std::uint32_t last = memory.size() - 1;
    bool any = true;
    if (s.memory == memoryFlash) {
        first = chip_.applicationFirst;
        last = chip_.applicationLast;
        if (data.size() == 7) {
            const std::uint32_t size = data[3] | (std::uint32_t{data[4]} << 8) | (std::uint32_t{data[5]} << 16) |
                                       (std::uint32_t{data[6]} << 24);
            // Flash erases whole pages, unless the unit takes the size
            // literally.
            const std::uint64_t unit = s.exactErase ? 1 : chip_.flashPageSize;
            // Rounds up in 64 bits, so a size near 4 GiB cannot wrap. From index 0 with 512-byte
            // pages, size 1000 gives end 1024 and last 1023; an exact erase gives last 999. A size
            // beyond the region is cut at applicationLast.
            const std::uint64_t end = first + (std::uint64_t{size} + unit - 1) / unit * unit;
            // For size 0, end equals first and end - 1 would lie before it, so nothing is cleared.
            // The command still counts as an erase and reports busy.
            any = size > 0;
            if (any)
                last = static_cast<std::uint32_t>(std::min<std::uint64_t>(last, end - 1));
        }
    }
    if (any && last >= first)
        memory.erase(first, last);
    ++s.erases;
    // The bytes are already cleared; only the reporting takes time. The setting is copied, so
    // changing it later affects the next erase, not this one.
    s.busyTotal = s.eraseBusyPolls;
    s.busyLeft = s.eraseBusyPolls;
    return {};
}

// Offset and size are little-endian and count plain FLASH indices; the selected memory, the page
// and the device address offset play no part.
BootloaderReply BootloaderModel::crcCommand(std::span<const std::uint8_t> data)
{
    State& s = *state_;
    const std::uint32_t offset = data[2] | (std::uint32_t{data[3]} << 8) | (std::uint32_t{data[4]} << 16) |
                                 (std::uint32_t{data[5]} << 24);
    const std::uint32_t size = data[6] | (std::uint32_t{data[7]} << 8) | (std::uint32_t{data[8]} << 16) |
                               (std::uint32_t{data[9]} << 24);
    // Added in 64 bits, so offset 0xFFFFFFFF with size 2 is refused instead of wrapping to 1.
    if (std::uint64_t{offset} + size > s.flash.size()) {
        fail(DFUStatusCode::ErrAddress);
        return {};
    }
    std::uint32_t crc = DFUCrc32::Initial;
    for (std::uint64_t i = offset; i < std::uint64_t{offset} + size; ++i)
        crc = DFUCrc32::update(crc, s.flash.get(static_cast<std::uint32_t>(i)));
    crc = DFUCrc32::finish(crc);
    // The answer is little-endian, unlike the blank check's address. It covers the stored bytes,
    // so faults set by corruptReads do not change it.
    s.pending = {static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8),
                 static_cast<std::uint8_t>(crc >> 16), static_cast<std::uint8_t>(crc >> 24)};
    return {};
}

BootloaderReply BootloaderModel::readCommand(std::span<const std::uint8_t> data)
{
    State& s = *state_;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    if (!commandRange(data, first, last))
        return {};
    const detail::SparseMemory& memory = s.selected();
    s.pending.reserve(last - first + 1);
    for (std::uint64_t i = first; i <= last; ++i) {
        std::uint8_t byte = memory.get(static_cast<std::uint32_t>(i));
        if (s.memory == memoryFlash) {
            // A fault alters what is read, not what is stored. Each read of the index uses one up,
            // and the entry goes when its count reaches zero.
            auto fault = s.readFaults.find(static_cast<std::uint32_t>(i));
            if (fault != s.readFaults.end()) {
                byte = fault->second.first;
                if (--fault->second.second == 0)
                    s.readFaults.erase(fault);
            }
        }
        s.pending.push_back(byte);
    }
    return {};
}

BootloaderReply BootloaderModel::blankCheckCommand(std::span<const std::uint8_t> data)
{
    State& s = *state_;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    if (!commandRange(data, first, last))
        return {};
    const detail::SparseMemory& memory = s.selected();
    for (std::uint64_t i = first; i <= last; ++i) {
        if (memory.get(static_cast<std::uint32_t>(i)) != 0xFF) {
            // The first address that is not blank, low 16 bits, big-endian.
            const std::uint32_t low =
                static_cast<std::uint32_t>(data[2] << 8 | data[3]) + static_cast<std::uint32_t>(i - first);
            // Only the status is set: fail() would enter the error state, and upload() would then
            // refuse to hand out the address. A check from 0x0100 that finds its sixth byte
            // programmed answers 01 05.
            s.status = DFUStatusCode::ErrCheckErased;
            s.pending = {static_cast<std::uint8_t>(low >> 8), static_cast<std::uint8_t>(low)};
            return {};
        }
    }
    return {};
}

BootloaderReply BootloaderModel::programCommand(std::span<const std::uint8_t> data)
{
    State& s = *state_;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    if (!commandRange(data, first, last))
        return {};
    const std::size_t count = std::size_t{last} - first + 1;
    if (data.size() < programHeader + count + programSuffix) {
        fail(DFUStatusCode::ErrAddress);
        return {};
    }
    // On the atxmega256a3u this refuses indices 0x40000 to 0x41FFF, which are FLASH but lie above
    // the application.
    const bool protectedRegion =
        s.memory == memoryFlash && (first < chip_.applicationFirst || last > chip_.applicationLast);
    if (s.writeProtected || protectedRegion) {
        fail(DFUStatusCode::ErrWrite);
        return {BootloaderReply::Outcome::Stall, {}};
    }
    // The data sits right before the suffix, after the header block.
    detail::SparseMemory& memory = s.selected();
    // Counting back from the end skips any padding: 4 data bytes in a 58-byte command start at 58
    // - 16 - 4 = 38, after the 6-byte header and 32 bytes of padding.
    const std::size_t start = data.size() - programSuffix - count;
    for (std::size_t i = 0; i < count; ++i) {
        const auto at = static_cast<std::uint32_t>(first + i);
        // Bits only go from 1 to 0, in EEPROM as well: programming 0xF0 over 0x3C leaves 0x30.
        memory.set(at, memory.get(at) & data[start + i]);
    }
    return {};
}

void BootloaderModel::startApplication()
{
    std::lock_guard<std::mutex> lock(mutex_);
    state_->started = true;
}

void BootloaderModel::reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    State& s = *state_;
    s.status = DFUStatusCode::Ok;
    s.state = DFUState::Idle;
    s.memory = memoryFlash;
    s.page = 0;
    s.pending.clear();
    s.startArmed = false;
    s.started = false;
    // The erase cleared its bytes when the command ran, so ending the busy count early leaves no
    // half-erased memory.
    s.busyLeft = 0;
    s.busyTotal = 0;
}

std::optional<VersionInfo> BootloaderModel::applicationVersion() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::array<std::uint8_t, ApplicationStamp::Size> stamp{};
    // Reads stored bytes, on the atsam3x8c from 0xC0200, past any injected read fault. Nothing is
    // cached, so an erase or a new image shows at the next call.
    for (std::size_t i = 0; i < stamp.size(); ++i)
        stamp[i] = state_->flash.get(static_cast<std::uint32_t>(chip_.applicationFirst + ApplicationStamp::Offset + i));
    return ApplicationStamp::decode(stamp);
}

std::uint8_t BootloaderModel::flashByte(std::uint32_t index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_->flash.get(index);
}

std::uint8_t BootloaderModel::eepromByte(std::uint32_t index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_->eeprom.get(index);
}

std::vector<std::uint8_t> BootloaderModel::flash(std::uint32_t first, std::uint32_t count) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint32_t i = 0; i < count; ++i)
        bytes[i] = state_->flash.get(first + i);
    return bytes;
}

std::vector<std::uint8_t> BootloaderModel::eeprom() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::uint8_t> bytes(chip_.eepromSize);
    for (std::uint32_t i = 0; i < chip_.eepromSize; ++i)
        bytes[i] = state_->eeprom.get(i);
    return bytes;
}

// Overwrites outright: unlike a program command it can turn 0 bits back to 1, and neither write
// protection nor the application bounds apply.
void BootloaderModel::setFlash(std::uint32_t first, std::span<const std::uint8_t> bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        state_->flash.set(static_cast<std::uint32_t>(first + i), bytes[i]);
}

void BootloaderModel::setEeprom(std::uint32_t first, std::span<const std::uint8_t> bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        state_->eeprom.set(static_cast<std::uint32_t>(first + i), bytes[i]);
}

bool BootloaderModel::applicationStarted() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_->started;
}

// Returns a copy made under the lock, so the caller can walk it while another thread serves
// requests.
std::vector<std::vector<std::uint8_t>> BootloaderModel::commands() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_->commands;
}

std::size_t BootloaderModel::requestCount(std::uint8_t request) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = state_->counts.find(request);
    return found == state_->counts.end() ? 0 : found->second;
}

std::vector<std::uint16_t> BootloaderModel::blockNumbers() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_->blocks;
}

std::size_t BootloaderModel::eraseCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_->erases;
}

void BootloaderModel::setEraseBusyPolls(int polls)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Negative counts become 0, with which the first GETSTATUS after an erase already shows the
    // normal state.
    state_->eraseBusyPolls = std::max(0, polls);
}

void BootloaderModel::setExactErase(bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    state_->exactErase = on;
}

void BootloaderModel::dropRequests(int count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    state_->dropRequests = count;
}

void BootloaderModel::corruptReads(std::uint32_t index, std::uint8_t value, int times)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces a fault already set for this index instead of adding to its count.
    state_->readFaults[index] = {value, times};
}

void BootloaderModel::setWriteProtected(bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    state_->writeProtected = on;
}

void BootloaderModel::setShortUploads(std::size_t missing)
{
    std::lock_guard<std::mutex> lock(mutex_);
    state_->shortUploads = missing;
}

void BootloaderModel::setStatusLength(std::size_t length)
{
    std::lock_guard<std::mutex> lock(mutex_);
    state_->statusLength = length == 0 ? 6 : length;
}

} // namespace JOX::sim
