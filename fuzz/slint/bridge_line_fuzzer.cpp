// The C++ reader of the interpreter process's output: any bytes, in the
// pieces the pipe may deliver, through the line buffer into the line reader
// with an API table (bad UTF-8, deep nesting, unknown events, callbacks
// whose argument counts differ from the table, lines past 1 MiB).
#include <slint/bridge_event.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

const std::vector<slint::ApiEntry>& table()
{
    using slint::ApiDirection;
    using slint::ApiKind;
    static const std::vector<slint::ApiEntry> entries{
        {"caption", ApiKind::Property, "string", ApiDirection::In, {}, {}},
        {"rows", ApiKind::Property, "[DeviceRow]", ApiDirection::In, {}, {}},
        {"add-device", ApiKind::Callback, "", ApiDirection::NoDirection, {}, {}},
        {"row-clicked", ApiKind::Callback, "", ApiDirection::NoDirection, {"int", "string"}, {}},
        {"picked", ApiKind::Callback, "", ApiDirection::NoDirection, {"int"}, "Palette"},
    };
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    slint::LineBuffer buffer;
    const auto check = [](std::string_view line) {
        if (line.size() > slint::LineBuffer::maxLineBytes)
            __builtin_trap();
        const slint::BridgeLine read = slint::readBridgeLine(line, table());
        if (read.event.has_value() == !read.error.empty())
            __builtin_trap();
        if (read.event && read.event->kind == slint::BridgeEvent::Kind::Callback) {
            const slint::ApiEntry* entry = slint::findApiEntry(table(), read.event->name, read.event->global);
            if (entry == nullptr || entry->arguments.size() != read.event->arguments.size())
                __builtin_trap();
        }
    };
    // The first byte chooses the piece size, as reads of a pipe split lines.
    const std::size_t piece = size > 0 ? 1 + data[0] % 64 : 1;
    const auto* text = reinterpret_cast<const char*>(data);
    for (std::size_t at = size > 0 ? 1 : 0; at < size; at += piece)
        buffer.append(std::string_view(text + at, std::min(piece, size - at)), check, [] {});
    return 0;
}
