#pragma once

#include <core/connection/connection_entry.h>
#include <sim_units/minor_read_fault.h>
#include <sim_units/sim_fault.h>
#include <sim_units/sim_link_state.h>
#include <sim_units/sim_unit_description.h>
#include <unit/unit_frame_parser.h>

#include <cstdint>
#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace JOX::sim {

class BootloaderModel;
class BootloaderTunnelEndpoint;

/// What a unit does with one received frame.
struct SimResponse {
    struct Reply {
        std::vector<std::uint8_t> frame;
        /// 0: at once; otherwise sent after this delay.
        std::uint32_t delayMs = 0;
    };
    std::vector<Reply> replies;
    /// The unit restarts: gone for the host's restart delay, then back
    /// (under the element ID stored at config-ext index 0).
    bool restart = false;
    /// The unit goes away; back after `disconnectMs` when that is not 0.
    bool disconnect = false;
    std::uint32_t disconnectMs = 0;
    /// What the unit's entry shows changed (its software status).
    bool entryChanged = false;
};

/// One simulated unit of any hardware type: identity, configuration values,
/// factory parameters per channel (8 or 16 bit), live parameters, switches,
/// pairing per virtual channel and bootloader state. It decodes the frames
/// it receives and answers with real frames.
///
/// Configuration sets are judged per entry: a unit takes a value of the
/// block's width that it can use (no reserved element ID, no unusable
/// address or mask, DHCP state 0 or 1, communication mode 0 to 3) and keeps
/// its MAC, DHCP address, uptime and fuses to itself; a scripted refusal of
/// a set refuses every entry. With DHCP on, a restart leases the unit an
/// address (config-ext index 5); with DHCP off that block reads 0.0.0.0.
///
/// A unit whose hardware type has a microcontroller (`JOXConfigManager::
/// getMCUType`) carries that chip's bootloader (`BootloaderModel`, its EEPROM
/// holding the unit's identity record) and, while it runs its bootloader,
/// hands the tunnel frames it receives (17, 19, 20, 22) to the bootloader's
/// tunnel endpoint. Entering the bootloader shows the unit with software
/// status 0 and version 65535.65535; when the bootloader starts the
/// application the unit restarts and comes back running, with the version
/// its new image carries (`ApplicationStamp`) or else the one it had.
///
/// A running unit also takes the network minor upgrade (type-52 frames: the
/// init message, data chunks of 66 bytes, read requests of up to 132 bytes;
/// type 55: activation) into a store of its own, answers the read requests
/// from it (see `JOXMinorUpgradeReadReply` for the answer's layout) and can
/// be scripted to answer them wrongly (`addMinorReadFault`).
///
/// Thread-safe: every operation takes the unit's mutex. Never blocks.
class SimUnit {
public:
    explicit SimUnit(SimUnitDescription description);
    ~SimUnit();

    SimUnit(const SimUnit&) = delete;
    SimUnit& operator=(const SimUnit&) = delete;

    /// Decodes and carries out one frame. Every frame is journaled first,
    /// even one that cannot be decoded (which gets no answer).
    SimResponse handleFrame(std::span<const std::uint8_t> frame);

    /// The unit's entry as the connection manager hands it out.
    ConnectionEntry entry() const;
    /// Grows with every operation that may change `entry()`; read it before
    /// `entry()` to know later whether a kept copy is still current. Lock-free.
    std::uint64_t revision() const { return revision_.load(std::memory_order_acquire); }
    /// Also counts every such change in `changes`, which units may share:
    /// one look there tells whether any of them changed. Set before use.
    void countChangesIn(std::shared_ptr<std::atomic<std::uint64_t>> changes) { changes_ = std::move(changes); }
    std::uint32_t elementId() const;
    const SimUnitDescription& description() const { return description_; }

    /// Completes a restart: takes over the element ID stored at config-ext
    /// index 0 (also into the identity record) and leaves the bootloader,
    /// unless a fault keeps it there; a bootloader left behind starts
    /// afresh. Returns the element ID it answers under from now on.
    std::uint32_t finishRestart();

    void addFault(const SimFault& fault);
    void clearFaults();

    /// Frames received so far, in order.
    std::vector<std::vector<std::uint8_t>> journal() const;

    std::optional<std::int16_t> factoryParam(std::uint8_t channel, std::uint8_t id) const;
    void setFactoryParam(std::uint8_t channel, std::uint8_t id, std::int16_t value);
    std::optional<std::uint8_t> liveParam(std::uint8_t id) const;
    std::vector<std::uint8_t> configExt(std::uint8_t index) const;
    bool inBootloader() const;
    /// The unit's bootloader; empty for a hardware type without a
    /// microcontroller. Shared: tests may inspect and script it.
    std::shared_ptr<BootloaderModel> bootloader() const { return bootloader_; }
    std::uint16_t unitSwitch(std::uint16_t key) const;
    bool selected() const;
    bool adminAccess() const;

    /// Pairing state per virtual channel (249: all), as the entry reports it.
    void setPaired(std::uint8_t vid, bool paired);

    /// The image the network minor upgrade wrote since its last init message
    /// (0xFF where no chunk came).
    std::vector<std::uint8_t> minorUpgradeImage() const;
    /// Activations received.
    std::uint32_t minorUpgradeActivations() const;
    /// Scripts the answers to read requests; faults play in the order added.
    void addMinorReadFault(const MinorReadFault& fault);

    /// What the unit keeps of the plug-ins linked to it.
    SimLinkState linkState() const;
    /// Sets the mode setup the unit reports for a vid (type 81 answers).
    void setUnitModes(std::uint8_t vid, std::vector<std::array<std::uint8_t, 2>> modes);
    /// Ends the primary pairing of `vid`: the frame that tells its client
    /// (pair state 0), or empty when nobody was paired there.
    std::vector<std::uint8_t> dropClient(std::uint8_t vid);
    /// A frame from this unit with `type` and `payload` (a report, sequence 0).
    std::vector<std::uint8_t> reportFrame(std::uint8_t type, const std::vector<std::uint8_t>& payload) const;

    /// Journal entries kept per unit; older ones are dropped.
    static constexpr std::size_t journalLimit = 4096;

private:
    /// The scenario's factory values and switch items over the defaults.
    void applyScenarioValues();
    struct Channel {
        std::vector<std::uint8_t> ids;
        std::vector<std::int16_t> values;
    };

    std::optional<SimFault> takeFault(std::uint8_t type);
    std::vector<std::uint8_t> replyFrame(std::uint8_t type, std::uint8_t sequence,
                                         const std::vector<std::uint8_t>& payload, std::uint8_t channel) const;
    std::vector<std::uint8_t> genericReply(std::uint8_t sequence, std::uint8_t answered, std::uint8_t value,
                                           std::uint16_t detail) const;
    /// Carries out a plain unit frame through the handler of its type (one
    /// handler per message type, see sim_unit_handlers.cpp).
    void handleLocked(const UnitFrame& frame, SimResponse& response);
    void handleMinorUpgradeLocked(std::span<const std::uint8_t> bytes, const MessageHeader& header,
                                  SimResponse& response);
    std::optional<std::vector<std::uint8_t>> minorReadAnswer(std::uint8_t sequence, std::uint16_t chunkIndex,
                                                             std::uint16_t size);
    void answerTunnel(const UnitFrame& frame, SimResponse& response);
    void refuseConfigExt(const UnitFrame& frame, SimResponse& response) const;
    void enterBootloaderLocked(SimResponse& response);
    /// The pair-end frame (header bytes 2, 8); false when `bytes` is none.
    bool takePairEndLocked(std::span<const std::uint8_t> bytes);

    /// Under mutex_ before a change that may reach the entry.
    void touchLocked()
    {
        revision_.fetch_add(1, std::memory_order_acq_rel);
        if (changes_)
            changes_->fetch_add(1, std::memory_order_acq_rel);
    }

    SimUnitDescription description_;
    mutable std::mutex mutex_;
    std::atomic<std::uint64_t> revision_{0};
    std::shared_ptr<std::atomic<std::uint64_t>> changes_;
    std::vector<Channel> channels_;
    std::map<std::uint8_t, std::uint8_t> live_;
    std::map<std::uint8_t, std::vector<std::uint8_t>> configExt_;
    std::map<std::uint16_t, std::uint16_t> switches_;
    std::map<std::uint8_t, bool> paired_;
    std::map<std::uint8_t, bool> primary_;
    SimLinkState link_;
    std::map<std::uint8_t, std::vector<std::array<std::uint8_t, 2>>> unitModes_;
    std::vector<SimFault> faults_;
    std::deque<std::vector<std::uint8_t>> journal_;
    std::shared_ptr<BootloaderModel> bootloader_;
    std::unique_ptr<BootloaderTunnelEndpoint> tunnel_;
    bool selected_ = false;
    bool admin_ = false;
    bool stuckInBootloader_ = false;
    struct MinorUpgradeStore;
    std::unique_ptr<MinorUpgradeStore> minor_;

    /// The per-type handlers and their table; nested so that they reach the
    /// unit's state without each being declared here.
    struct Handlers;
};

} // namespace JOX::sim
