// A unit frame of arbitrary content read as a bulk parameter report (type 59)
// and handed to the editors' rule: the value found must be the third byte of
// a report that names the parameter, and nothing else.
#include <unit_config/factory_fields.h>

#include <unit/reply_decoder.h>
#include <unit/reply_messages.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The bytes are the payload of a type-59 frame addressed to unit 0x2A.
    std::vector<std::uint8_t> frame{1, 59, static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                                    0x2A, 0, 0, 0, 0xFC, 0xFF, 0, 0, 0};
    frame.insert(frame.end(), data, data + size);
    const auto reply = JOX::decodeReply(frame);
    const auto* bulk = dynamic_cast<const JOX::ParameterBulkRecv*>(reply.get());
    if (size > 255 || size > 0xFFFF) {
        if (bulk != nullptr)
            std::abort();
        return 0;
    }
    if (bulk == nullptr)
        std::abort();
    std::uint8_t count = 0;
    const std::uint8_t* bytes = bulk->getData(count);
    if (count != size)
        std::abort();
    const auto value = JOX::bulkReportValue(bytes, count, 0x34);
    if (value.has_value() != (size >= 3 && data[0] == 0x34) || (value && *value != data[2]))
        std::abort();
    return 0;
}
