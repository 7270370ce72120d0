#pragma once

#include <unit/message_header.h>

#include <cstdint>

namespace JOX {

/// A parameter entry with an 8-bit value: 2 bytes on the wire {id, value}.
struct NarrowParam {
    std::uint8_t id = 0;
    std::uint8_t value = 0;
};

/// A parameter entry with a signed 16-bit value: 3 bytes on the wire
/// {id, value low, value high}.
struct WideParam {
    std::uint8_t id = 0;
    std::int16_t value = 0;
};

/// A list of parameter entries as a message kind keeps it. The entries are
/// not owned; `header` is filled when the list is serialized.
template <class Entry>
struct ParamList {
    MessageHeader header;
    std::uint8_t count = 0;
    std::uint8_t reserved = 0;
    const Entry* entries = nullptr;
};

using NarrowParamList = ParamList<NarrowParam>;
using WideParamList = ParamList<WideParam>;

} // namespace JOX
