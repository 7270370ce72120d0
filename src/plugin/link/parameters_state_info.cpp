/*
 * Builds a table of parameter values, one row per setup, and writes it as one frame. The
 * constructor fixes the table's dimensions, the setters fill cells within them, and `serialize`
 * derives the payload length from the same dimensions. Cells that were not set go out as zero.
 */
#include <plugin_link/parameters_state_info.h>

#include <unit/frame_writer.h>
#include <unit/message_header.h>
#include <unit/message_type.h>

namespace JOX {

// Without setups both column counts become 0, so the frame does not announce columns that no row
// carries.
ParametersStateInfo::ParametersStateInfo(std::uint32_t addressB, std::uint32_t addressA, std::uint8_t virtualId,
                                         std::uint8_t setupCount, std::uint8_t activeSetup,
                                         std::uint8_t normalCount, std::uint8_t highCount)
    : virtualId_(virtualId)
    , activeSetup_(activeSetup)
    , normalCount_(setupCount == 0 ? 0 : normalCount)
    , highCount_(setupCount == 0 ? 0 : highCount)
{
    addressA_ = addressA;
    addressB_ = addressB;
    type_ = Type;
    sequence_ = 0;
    rows_.resize(setupCount);
    for (auto& row : rows_) {
        row.normal.assign(static_cast<std::size_t>(normalCount_) * 2, 0);
        row.high.assign(highCount_, {0, 0});
    }
}

ParametersStateInfo::~ParametersStateInfo() = default;

bool ParametersStateInfo::setSetupId(std::uint8_t row, std::uint8_t setupId)
{
    if (row >= rows_.size())
        return false;
    rows_[row].setupId = setupId;
    return true;
}

bool ParametersStateInfo::setParamNormal(std::uint8_t row, std::uint8_t column, std::uint8_t paramId,
                                         std::uint8_t value)
{
    if (row >= rows_.size() || column >= normalCount_)
        return false;
    // Ids and values alternate, so column 2 uses elements 4 and 5.
    rows_[row].normal[column * 2u] = paramId;
    rows_[row].normal[column * 2u + 1] = value;
    return true;
}

bool ParametersStateInfo::setParamHigh(std::uint8_t row, std::uint8_t column, std::uint8_t paramId,
                                       std::uint16_t value)
{
    if (row >= rows_.size() || column >= highCount_)
        return false;
    rows_[row].high[column] = {paramId, value};
    return true;
}

FramePtr ParametersStateInfo::serialize(std::uint32_t& size)
{
    MessageHeader header;
    fillHeader(header);
    // A real virtual id wraps the message: the header then carries the wrapper type, and the
    // payload starts with the id and the inner type, two bytes more.
    const bool wrapped = virtualId_ != MessageFrame::NoChannel;
    // Computed wide: the frame writer refuses what the 16-bit length cannot hold.
    const std::uint32_t plain =
        5u + static_cast<std::uint32_t>(rows_.size()) * (1u + 2u * normalCount_ + 3u * highCount_);
    // Two setups with 3 normal and 1 high parameter give 5 + 2 * (1 + 6 + 3) = 25 bytes, or 27
    // when wrapped. Any field added to the writes below must be counted here too.
    const std::uint32_t length = wrapped ? plain + 2 : plain;
    header.type = wrapped ? MessageType::ChannelWrapper : Type;
    FrameWriter writer(header, length);
    size = writer.size();
    if (wrapped) {
        writer.u8(virtualId_);
        writer.u8(Type);
    }
    writer.u8(activeSetup_);
    writer.u8(static_cast<std::uint8_t>(rows_.size()));
    writer.u8(normalCount_);
    writer.u8(highCount_);
    // Fifth byte of the fixed part that `plain` counts.
    writer.u8(0);
    for (const auto& row : rows_) {
        writer.u8(row.setupId);
        writer.bytes(row.normal.data(), row.normal.size());
        for (const auto& [paramId, value] : row.high) {
            writer.u8(paramId);
            writer.u16(value);
        }
    }
    return writer.finish();
}

} // namespace JOX
