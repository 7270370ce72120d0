#pragma once
// The bootloader model behind the firmware library's tunnel interfaces. It
// lives with the firmware tests, the one place that joins the library and the
// model: the model itself knows nothing of the library.

#include <sim_bootloader/bootloader_tunnel_endpoint.h>

#include "transport/dfu_tunnel_reply_p.h"
#include "transport/idfu_element_p.h"
#include "transport/idfu_sender_p.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace JOX::sim {

class BootloaderModel;

/// A unit that carries DFU requests for its bootloader model through its own
/// link, in this process: the frames go through the unit's tunnel endpoint
/// (`BootloaderTunnelEndpoint`: type 19 parts, type 20 requests for further
/// answer parts, the upgrade start (17) and stop (22) frames), and the
/// answers come back as the connection manager's element and sender would
/// give them. Replies come at once; a reply that is dropped comes never, so
/// the caller's time-out is not waited for.
///
/// Thread-safe (one lock); shared between the test and the DFU library.
class BootloaderTunnel : public JOX::IDFUElement,
                         public JOX::IDFUSender,
                         public std::enable_shared_from_this<BootloaderTunnel> {
public:
    /// One frame as the unit received it.
    struct Frame {
        std::uint8_t type = 0;
        std::uint8_t sequence = 0;
        std::uint32_t addressA = 0;
        std::uint32_t timeoutMs = 0; ///< 0 for frames sent without waiting
        // Type 19 only:
        std::uint8_t partCount = 0;
        std::uint8_t partIndex = 0;
        std::uint8_t requestType = 0;
        std::uint8_t request = 0;
        std::uint16_t totalLength = 0;
        std::uint16_t dataLength = 0;
        // Type 20 only:
        std::uint8_t wantedPart = 0;
    };

    BootloaderTunnel(std::shared_ptr<BootloaderModel> model, std::uint32_t elementId);
    ~BootloaderTunnel() override;

    // IDFUElement
    std::shared_ptr<JOX::IDFUSender> getSender() override;
    std::shared_ptr<const JOX::DFUTunnelReply> request(JOX::IMessage& message, std::uint32_t timeoutMs) override;

    // IDFUSender
    bool send(JOX::IMessage& message) override;
    std::optional<bool> sendAndWait(JOX::IMessage& message, std::uint32_t timeoutMs) override;
    void startApplication(std::uint32_t elementId) override;

    /// Every frame received, in order.
    std::vector<Frame> frames() const;
    /// Every frame of `type` received, in order.
    std::vector<Frame> frames(std::uint8_t type) const;
    /// Element IDs passed to `startApplication`.
    std::vector<std::uint32_t> startedElements() const;

    // Fault injection.
    /// The next `count` frames that expect a reply get none.
    void dropReplies(int count);
    /// The next `count` requests for a further answer part get no reply.
    void dropPartReplies(int count);
    /// The next `count` frames that expect a reply are answered with status
    /// "not carried out".
    void refuseReplies(int count);
    /// The status of the reply to SW UPGRADE START; nothing: no reply.
    void setUpgradeStartReply(std::optional<bool> status);
    /// Replaces the answer to the next IN request (its further parts are
    /// none).
    void overrideNextInReply(JOX::DFUTunnelReply reply);
    /// Data bytes per part of an IN answer (default 1200).
    void setAnswerPartSize(std::size_t size);
    /// `getSender` answers an empty pointer.
    void setWithoutSender(bool on);

private:
    std::optional<BootloaderTunnelEndpoint::Frame> decode(JOX::IMessage& message, std::uint32_t timeoutMs);
    bool takeDropped();
    bool takeRefused();

    std::shared_ptr<BootloaderModel> model_;
    const std::uint32_t elementId_;
    mutable std::mutex mutex_;
    BootloaderTunnelEndpoint endpoint_;
    std::vector<Frame> frames_;
    std::vector<std::uint32_t> started_;
    std::optional<JOX::DFUTunnelReply> inOverride_;
    std::optional<bool> upgradeStartReply_ = true;
    int dropReplies_ = 0;
    int refuseReplies_ = 0;
    int dropPartReplies_ = 0;
    bool withoutSender_ = false;
};

} // namespace JOX::sim
