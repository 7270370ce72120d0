#pragma once
// The per-type handlers of a simulated unit and their table (one handler per
// message type); the unit link's share is in sim_unit_link.cpp.

#include <sim_units/sim_unit.h>

#include <array>
#include <cstdint>
#include <vector>

namespace JOX::sim {

/// What every handler gets: the unit (locked by the caller), the frame and
/// the response to fill.
struct SimUnit::Handlers {
    struct Call {
        SimUnit& unit;
        const UnitFrame& frame;
        SimResponse& response;

        void ack(std::uint8_t value, std::uint16_t detail) const
        {
            response.replies.push_back({unit.genericReply(frame.header.sequence, frame.type, value, detail), 0});
        }
        void reply(std::uint8_t type, const std::vector<std::uint8_t>& payload, std::uint8_t channel) const
        {
            response.replies.push_back({unit.replyFrame(type, frame.header.sequence, payload, channel), 0});
        }
        /// Channel of a channel-addressed frame; 0 for a plain one.
        std::uint8_t channelOrZero() const { return frame.channel == MessageFrame::NoChannel ? 0 : frame.channel; }
    };

    using Handler = void (*)(const Call&);

    struct Entry {
        Handler handler = nullptr;
        /// Taken while the unit runs its bootloader too.
        bool inBootloader = false;
    };

    static const std::array<Entry, 256>& table();

    static void hwConfigQuery(const Call& call);
    static void hwConfigSet(const Call& call);
    static void switchList(const Call& call);
    static void paramChange(const Call& call);
    static void configExtSet(const Call& call);
    static void configExtRead(const Call& call);
    static void bootloaderConfigurator(const Call& call);
    static void bootloaderConfiguratorStop(const Call& call);
    static void startApplication(const Call& call);
    static void tunnel(const Call& call);
    static void unitSwitch(const Call& call);
    static void flag(const Call& call);
    static void switchItem(const Call& call);

    // The unit link of plug-ins (sim_unit_link.cpp).
    /// The frame comes from a plug-in's unit link (address B its element id).
    static bool fromClient(const Call& call);
    static void linkParamChange(const Call& call);
    static void pair(const Call& call);
    static void unpair(const Call& call);
    static void paramEvent(const Call& call);
    static void selectSetup(const Call& call);
    static void unitModeSet(const Call& call);
    static void unitModeStatus(const Call& call);
    static void channelTexts(const Call& call);
    static void unitStateQuery(const Call& call);
    static void unitModesQuery(const Call& call);
    static void parametersState(const Call& call);
    static void channelInfo(const Call& call);
    static void audioLevels(const Call& call);
    /// Enters the unit link's handlers into the table.
    static void addLinkHandlers(std::array<Entry, 256>& table);
};

} // namespace JOX::sim
