// Intel HEX text from anywhere: loading must never crash or write outside
// the image, and whatever loads must survive the way back: written out as
// records into the buffer holder and loaded again, it gives the same cells.
#include "image/buffer_holder_p.h"
#include "image/dfu_buffer_reader_p.h"
#include "image/dfu_buffer_writer_p.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::uint32_t cells = 0x30000;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    JOX::DFUBufferWriter image;
    if (!image.init(cells, 256))
        std::abort();
    if (!image.loadHexText(text, 0, false))
        return 0;

    std::uint32_t first = 0;
    std::uint32_t last = 0;
    if (!image.findDataRange(first, last))
        return 0;
    if (first != image.dataFirst || last != image.dataLast)
        std::abort();

    JOX::DFUBufferReader reader(cells, 256);
    for (std::uint32_t i = first; i <= last; ++i)
        reader.setByte(i, image.hasData(i) ? static_cast<std::uint8_t>(image.cell(i)) : 0xFF);
    reader.dataFirst = first;
    reader.dataLast = last;
    JOX::BufferHolder* holder = JOX::BufferHolder::getInstance();
    holder->activate();
    if (!reader.writeHexRecords(true))
        std::abort();
    JOX::DFUBufferWriter back;
    if (!back.init(cells, 256) || !back.loadHexText(holder->hexText(), 0, false))
        std::abort();
    for (std::uint32_t i = first; i <= last; ++i) {
        const std::uint16_t expected = image.hasData(i) ? image.cell(i) : 0xFF;
        if (back.cell(i) != expected)
            std::abort();
    }
    return 0;
}
