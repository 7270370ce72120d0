#pragma once
// Basic types, result codes and interface identifiers of the VST3 binary
// interface, in the form a Linux host expects (no COM conventions).

#include <cstdint>
#include <cstring>

// Calling convention of interface methods: the platform default on Linux.
#define PLUGIN_API

namespace Steinberg {

using int8 = char;
using uint8 = unsigned char;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using TSize = int64;
using tresult = int32;
using TBool = uint8;
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using CStringA = const char8*;
using FIDString = const char8*;
using TUID = int8[16];

/// Result codes of the Linux binary interface (the non-COM values).
enum : tresult {
    kNoInterface = -1,
    kResultOk = 0,
    kResultTrue = kResultOk,
    kResultFalse = 1,
    kInvalidArgument = 2,
    kNotImplemented = 3,
    kInternalError = 4,
    kNotInitialized = 5,
    kOutOfMemory = 6,
};

/// A 16-byte interface or class identifier. Written as four 32-bit words;
/// on Linux each word is stored most significant byte first, in word order
/// (unlike the COM layout, which stores the first word and the two halves of
/// the second little-endian).
struct InterfaceId {
    int8 bytes[16];

    constexpr operator const int8*() const { return bytes; }
};

constexpr InterfaceId makeInterfaceId(uint32 l1, uint32 l2, uint32 l3, uint32 l4)
{
    InterfaceId id{};
    const uint32 words[4] = {l1, l2, l3, l4};
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            id.bytes[w * 4 + b] = static_cast<int8>((words[w] >> (24 - 8 * b)) & 0xFF);
    return id;
}

/// Compares two 16-byte identifiers.
inline bool iidEqual(const void* a, const void* b)
{
    return a != nullptr && b != nullptr && std::memcmp(a, b, sizeof(TUID)) == 0;
}

static_assert(sizeof(TUID) == 16);
static_assert(sizeof(InterfaceId) == 16);
static_assert(sizeof(char16) == 2);

} // namespace Steinberg
