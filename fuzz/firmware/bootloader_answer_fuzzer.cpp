// Answers of a bootloader read over USB, from anywhere: the status, the
// blank check, the identity read from the EEPROM, the CRC32, the erase polls,
// the read-back blocks of a validation and of a FLASH read. Every control
// transfer takes its answer from the input. Nothing may crash or read past
// an answer; a status or CRC is only believed as the answer gave it.
#include <dfu_protocol/dfu_crc32.h>
#include <dfu_protocol/dfu_status.h>
#include "image/buffer_holder_p.h"
#include "image/dfu_buffer_writer_p.h"
#include "procedures/dfu_configurator_p.h"
#include "transport/dfu_connector_p.h"
#include "procedures/dfu_operation_p.h"
#include "flip/dfu_proxy_p.h"
#include <firmware/idfu_clock.h>
#include "transport/idfu_control_transfer_p.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

/// A USB road whose answers come from the fuzz input. Per transfer one byte
/// chooses: 0xF8 and up a failure (libusb codes, or nothing); for an OUT
/// transfer anything else acknowledges it whole; for an IN transfer, below
/// 0xF0 that many bytes, else as many as asked for, taken from the input as
/// far as it goes. An exhausted input times out.
class ScriptedTransfer : public JOX::IDFUControlTransfer {
public:
    ScriptedTransfer(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    int controlTransfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t, std::uint16_t,
                        std::uint8_t* data, std::uint16_t length, std::uint32_t) override
    {
        if (at_ >= size_)
            return JOX::DFUError::Timeout;
        const std::uint8_t choice = data_[at_++];
        static constexpr std::array<int, 8> failures = {JOX::DFUError::Io,       JOX::DFUError::NoDevice,
                                                        JOX::DFUError::Timeout,  JOX::DFUError::Overflow,
                                                        JOX::DFUError::Pipe,     0,
                                                        -12,                     -99};
        if (choice >= 0xF8)
            return failures[choice - 0xF8];
        if ((requestType & 0x80) == 0)
            return length;
        std::size_t count = choice < 0xF0 ? choice : length;
        count = std::min<std::size_t>({count, length, size_ - at_});
        if (count > 0)
            std::memcpy(data, data_ + at_, count);
        lastIn.assign(data_ + at_, data_ + at_ + count);
        lastRequest = request;
        at_ += count;
        return static_cast<int>(count);
    }

    std::vector<std::uint8_t> lastIn;
    std::uint8_t lastRequest = 0;

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

/// Time passes only when slept on, so erase polling ends by its limits.
class SteppedClock : public JOX::IDFUClock {
public:
    std::chrono::steady_clock::time_point now() override { return now_; }
    void sleepFor(std::chrono::milliseconds duration) override { now_ += duration; }

private:
    std::chrono::steady_clock::time_point now_{};
};

/// A small memory map of the read-back kind, so that a validation reads a
/// few blocks, not a whole FLASH.
JOX::DFUOperation smallMap(std::int32_t command)
{
    JOX::DFUOperation op;
    op.mcuType = 1;
    op.flashLast = 0xFFF;
    op.programFirst = 0;
    op.programLast = 0xEFF;
    op.flashPageSize = 256;
    op.bootFirst = 0xF00;
    op.bootLast = 0xFFF;
    op.eepromSize = 1024;
    op.eepromPageSize = 32;
    op.command = command;
    return op;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t options = data[0];
    auto transfer = std::make_shared<ScriptedTransfer>(data + 1, size - 1);
    JOX::DFUConfigurator configurator(transfer);
    JOX::DFUDevice& device = configurator.device();
    device.clock = std::make_shared<SteppedClock>();
    device.mcuType = 1;

    JOX::DFUStatus status;
    if (JOX::DFUConnector::dfu_get_status(device, status, 0).ok()) {
        const auto& answer = transfer->lastIn;
        if (transfer->lastRequest != JOX::DFURequest::GetStatus || answer.size() != 6 ||
            status.bStatus != answer[0] || status.bState != answer[4] || status.iString != answer[5])
            std::abort();
    }

    JOX::DFUProxy proxy;
    if (proxy.isBlank(&device, 0x0FF00, 0x10100) < -1)
        std::abort();

    JOX::BufferHolder* holder = JOX::BufferHolder::getInstance();
    holder->activate();
    JOX::DFUOperation identity = smallMap(JOX::DFUCommand::Read);
    identity.readMemory = JOX::DFUMemory::Eeprom;
    identity.wholeRange = true;
    if (configurator.run(identity)) {
        if (const std::uint8_t* record = holder->getIdentityRecord()) {
            unsigned sum = 0;
            for (int i = 0; i < 16; ++i)
                sum += record[i];
            (void)sum;
        }
    }

    const std::uint32_t expected = 0x12345678u;
    if (proxy.crc32Validate(&device, 0, 64, expected) == 1) {
        // A short answer leaves the missing bytes 0; nothing else is believed.
        std::array<std::uint8_t, 4> answer{};
        const auto& got = transfer->lastIn;
        if (got.size() > answer.size())
            std::abort();
        std::copy(got.begin(), got.end(), answer.begin());
        const std::uint32_t crc = answer[0] | (std::uint32_t{answer[1]} << 8) | (std::uint32_t{answer[2]} << 16) |
                                  (std::uint32_t{answer[3]} << 24);
        if (crc != expected)
            std::abort();
    }

    (void)proxy.erase(&device, JOX::DFUMemory::Flash, (options & 1) != 0 ? 0x1000 : 0);

    JOX::DFUBufferWriter image;
    if (!image.init(0x1000, 256))
        return 0;
    for (std::uint32_t i = 0; i < 300; ++i)
        (void)image.putByte(static_cast<std::uint8_t>(i * 7), 0, 0x10 + i);
    JOX::DFUOperation program = smallMap(JOX::DFUCommand::Program);
    program.preparsedImage = &image;
    program.wholeRange = (options & 2) != 0;
    if ((options & 4) != 0)
        program.mcuType = 3; // validation by the unit's CRC32
    (void)configurator.run(program);

    JOX::DFUOperation flashRead = smallMap(JOX::DFUCommand::Read);
    flashRead.wholeRange = (options & 8) != 0;
    (void)configurator.run(flashRead);
    holder->deactivate();
    return 0;
}
