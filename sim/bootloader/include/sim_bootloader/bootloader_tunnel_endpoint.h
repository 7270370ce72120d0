#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace JOX {
struct UnitFrame;
}

namespace JOX::sim {

class BootloaderModel;

/// The unit's side of the bootloader tunnel: decodes the frames a unit
/// receives for its bootloader (17 upgrade start, 19 one part of a DFU
/// request, 20 request for a further answer part, 22 upgrade stop), collects
/// the parts of an OUT transfer, hands each whole request to the bootloader
/// model and cuts an IN answer into parts.
///
/// The one implementation behind every road that tunnels: the simulated
/// units of the runtime and the simulated service, and the firmware tests'
/// in-process tunnel. Which reply frame (or call result) carries an `Answer`
/// is the caller's business.
///
/// The frame types, the part size and the field layout below are written
/// here again on purpose instead of being taken from the host's side
/// (<dfu_protocol/dfu_tunnel_frames.h>, <unit/message_type.h>): the model
/// reads the frames on its own, so that a fault in the host's layout makes
/// the model's tests fail instead of agreeing with itself. The model's tests
/// check that both readings agree.
///
/// Not thread-safe: the owner serialises calls (the tunnel and the unit each
/// hold their own lock around it). The model is shared and locks itself.
class BootloaderTunnelEndpoint {
public:
    static constexpr std::uint8_t UpgradeStartType = 17;
    static constexpr std::uint8_t RequestType = 19;
    static constexpr std::uint8_t PartRequestType = 20;
    static constexpr std::uint8_t UpgradeStopType = 22;
    /// Data bytes one tunnel part carries at most.
    static constexpr std::size_t MaxPartSize = 1200;

    /// One received frame of a tunnel type, decoded.
    struct Frame {
        std::uint8_t type = 0;
        std::uint8_t sequence = 0;
        std::uint32_t addressA = 0;
        // Type 19 only:
        std::uint8_t partCount = 0;
        std::uint8_t partIndex = 0;
        std::uint8_t requestType = 0;
        std::uint8_t request = 0;
        std::uint16_t value = 0;
        std::uint16_t index = 0;
        std::uint16_t totalLength = 0;
        std::uint16_t dataLength = 0;
        std::vector<std::uint8_t> data;
        // Type 20 only:
        std::uint8_t wantedPart = 0;
    };

    /// What the unit answers to one frame.
    struct Answer {
        enum class Kind {
            None, ///< no answer at all (the bootloader never answered)
            Flag, ///< an acknowledgement: `flag` true when carried out
            Part, ///< one part of an IN answer
        };
        Kind kind = Kind::None;
        bool flag = false;
        /// Part: 1 OK, 0 failed (then without data).
        std::uint8_t status = 0;
        std::uint8_t partIndex = 0;
        std::uint8_t partCount = 0;
        std::vector<std::uint8_t> data;
        /// The bootloader left DFU mode with this frame (start-application
        /// command followed by the empty DNLOAD): the unit starts its
        /// application now.
        bool applicationStarted = false;

        static Answer none() { return {}; }
        static Answer acknowledge(bool done);
        static Answer failedPart();
    };

    /// True for the frame types the endpoint takes.
    static bool isTunnelType(std::uint8_t type);

    /// Decodes a whole unit frame (13-byte header and payload) of a tunnel
    /// type; empty when the bytes are no such frame or a length disagrees.
    [[nodiscard]] static std::optional<Frame> decode(std::span<const std::uint8_t> bytes);
    /// The same for a frame already parsed; a channel-wrapped frame is none.
    [[nodiscard]] static std::optional<Frame> decode(const JOX::UnitFrame& frame);

    explicit BootloaderTunnelEndpoint(std::shared_ptr<BootloaderModel> model);
    ~BootloaderTunnelEndpoint();

    BootloaderTunnelEndpoint(const BootloaderTunnelEndpoint&) = delete;
    BootloaderTunnelEndpoint& operator=(const BootloaderTunnelEndpoint&) = delete;

    /// Carries one decoded frame out on the model:
    /// - 17 and 22: forget any transfer in progress; acknowledged;
    /// - 19 OUT: a middle part is kept (acknowledged when it continues the
    ///   transfer in order); the last part hands the whole transfer to the
    ///   model, acknowledged when it was carried out, refused when stalled,
    ///   no answer when the model gave none;
    /// - 19 IN: the model's answer, first part; a stall is a failed part;
    /// - 20: the part asked for of the last IN answer; a failed part when
    ///   there is no such part;
    /// - anything else: refused.
    [[nodiscard]] Answer handle(const Frame& frame);

    /// Forgets a transfer in progress and the last IN answer (the unit
    /// restarted).
    void reset();

    /// Data bytes per part of an IN answer (1 to 1200; default 1200).
    void setAnswerPartSize(std::size_t size);

    const std::shared_ptr<BootloaderModel>& model() const { return model_; }

private:
    [[nodiscard]] Answer handleRequest(const Frame& frame);

    std::shared_ptr<BootloaderModel> model_;
    std::vector<std::uint8_t> outTransfer_;
    std::vector<std::vector<std::uint8_t>> answerParts_;
    std::size_t answerPartSize_ = MaxPartSize;
};

} // namespace JOX::sim
