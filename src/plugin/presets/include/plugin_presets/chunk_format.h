#pragma once
// The plug-in state chunk: numbers, tags and limits shared by its writer, its
// reader and their tests. Every number in a chunk is big-endian; fields follow
// each other without padding.
//
// Layout: a main section {version, active configuration, configuration count
// C, parameter count P, C x P entries of (u32 id, f64 normalized value)}, then
// (version 3 and later) blocks, each a 36-byte guarded header followed by a
// body that starts with its u32 size word. Texts are tagged strings: u32 tag,
// u32 length (text length + 1, or 0 for an empty text), the text and one zero
// byte.

#include <cstdint>

namespace JOX::ChunkFormat {

/// The only version the writer produces.
inline constexpr std::uint32_t WrittenVersion = 6;
/// Nine u32 words: k*B-1 for k = 0..3, the block id B, k*B+1 for k = 0..3.
inline constexpr std::uint32_t BlockHeaderSize = 36;
inline constexpr std::uint32_t BlockHeaderWords = 9;
/// Bytes of the main section before its value table, and of one table entry.
inline constexpr std::uint32_t MainHeaderSize = 16;
inline constexpr std::uint32_t ValueEntrySize = 12;
/// The word that opens the bank data of block 4.
inline constexpr std::uint32_t DefaultBankId = 0x0000FFFF;
/// The fifteenth unknown block ends the block walk.
inline constexpr std::uint32_t MaxUnknownBlocks = 15;

namespace Block {
inline constexpr std::uint32_t PresetSection = 1;
inline constexpr std::uint32_t ChannelDescription = 2;
inline constexpr std::uint32_t SystemVersion = 3;
inline constexpr std::uint32_t ConfigBanks = 4;
inline constexpr std::uint32_t ConfigBankRecall = 5;
} // namespace Block

namespace Tag {
inline constexpr std::uint32_t PresetName = 1;
inline constexpr std::uint32_t PresetCategory = 2;
inline constexpr std::uint32_t ChannelName = 3;
inline constexpr std::uint32_t SystemVersion = 4;
/// Closes a group of block 4 (the default-value template, one bank).
inline constexpr std::uint32_t GroupEnd = 254;
/// Closes an entry or a block.
inline constexpr std::uint32_t EntryEnd = 255;
} // namespace Tag

// Sane maximums of the counts and lengths a reader accepts before it loops or
// allocates; larger values mark the chunk as damaged. They lie far above
// anything a writer of this system produces (3 configurations, 16 channels,
// 40 banks, fewer than 4000 parameter ids, short texts).
inline constexpr std::uint32_t MaxConfigurations = 255;
inline constexpr std::uint32_t MaxParameters = 65535;
inline constexpr std::uint32_t MaxChannels = 256;
inline constexpr std::uint32_t MaxBanks = 255;
inline constexpr std::uint32_t MaxBankEntries = 255;
inline constexpr std::uint32_t MaxTextLength = 65536;

} // namespace JOX::ChunkFormat
