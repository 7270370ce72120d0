/*
 * Turns a transfer on a raw buffer into a call on the model, and the model's reply into a byte
 * count or a DFUError code. The direction bit of requestType decides whether the buffer is read
 * for the model or filled from its answer.
 */
#include "bootloader_control_transfer.h"

#include <sim_bootloader/bootloader_model.h>

#include <cstring>

namespace JOX::sim {

BootloaderControlTransfer::BootloaderControlTransfer(std::shared_ptr<BootloaderModel> model)
    : model_(std::move(model))
{
}

int BootloaderControlTransfer::controlTransfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                               std::uint16_t index, std::uint8_t* data, std::uint16_t length,
                                               std::uint32_t timeoutMs)
{
    (void)timeoutMs;
    const bool in = (requestType & 0x80) != 0;
    std::span<const std::uint8_t> out;
    // Without outgoing data the span stays empty, so data is not touched when length is 0.
    if (!in && length > 0)
        out = std::span<const std::uint8_t>(data, length);
    BootloaderReply reply = model_->controlTransfer(requestType, request, value, index, out, in ? length : 0);
    switch (reply.outcome) {
    case BootloaderReply::Outcome::Stall: return JOX::DFUError::Pipe;
    case BootloaderReply::Outcome::NoAnswer: return JOX::DFUError::Timeout;
    case BootloaderReply::Outcome::Ack: break;
    }
    if (!in)
        return length;
    // The answer is cut to the caller's buffer: 10 bytes for a length of 6 copy and return 6,
    // while 4 bytes return 4. An empty answer skips memcpy, whose pointers must not be null even
    // for a size of 0.
    const std::size_t count = std::min<std::size_t>(reply.data.size(), length);
    if (count > 0)
        std::memcpy(data, reply.data.data(), count);
    return static_cast<int>(count);
}

} // namespace JOX::sim
