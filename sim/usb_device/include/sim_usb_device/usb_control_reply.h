#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace JOX::sim {

/// How an emulated device answers one control transfer.
struct UsbControlReply {
    enum class Outcome {
        Ack,       ///< status stage completes; for IN requests `data` is returned
        Stall,     ///< the request is refused (libusb reports LIBUSB_ERROR_PIPE)
        NoAnswer,  ///< the device never answers: the host's time-out expires
        Unhandled, ///< the model leaves it to the testbed (standard requests), else a stall
    };

    Outcome outcome = Outcome::Unhandled;
    /// IN data. The testbed returns at most wLength bytes of it (a shorter
    /// reply is a short transfer). Ignored for OUT requests.
    std::vector<std::uint8_t> data;

    static UsbControlReply ack(std::vector<std::uint8_t> inData = {})
    {
        return {Outcome::Ack, std::move(inData)};
    }
    static UsbControlReply stall() { return {Outcome::Stall, {}}; }
    static UsbControlReply noAnswer() { return {Outcome::NoAnswer, {}}; }
    static UsbControlReply unhandled() { return {Outcome::Unhandled, {}}; }
};

} // namespace JOX::sim
