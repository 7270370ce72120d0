// A simulated unit of every model against arbitrary received bytes: decoding
// and answering must never crash, and every answer must be a whole frame
// (a minor-upgrade answer, type 52, does not count its two markers).
#include <sim_units/sim_unit.h>
#include <unit/message_type.h>
#include <unit/unit_frame_parser.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the model and whether it runs its bootloader.
    JOX::sim::SimUnitDescription description = JOX::sim::SimUnitDescription::forModel(data[0] % 25, 1234);
    description.swStatus = (data[0] & 0x80) ? 0 : 1;
    JOX::sim::SimUnit unit(description);
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    for (const auto& reply : unit.handleFrame(bytes).replies) {
        JOX::MessageHeader header;
        if (JOX::UnitFrameParser::readHeader(reply.frame, header) &&
            header.type == JOX::MessageType::MinorUpgradeFrame) {
            if (reply.frame.size() != JOX::MessageFrame::HeaderSize + 2 + std::size_t{header.length})
                std::abort();
            continue;
        }
        JOX::UnitFrame frame;
        if (JOX::UnitFrameParser::parseExact(reply.frame, frame) != JOX::FrameStatus::Ok)
            std::abort();
    }
    return 0;
}
