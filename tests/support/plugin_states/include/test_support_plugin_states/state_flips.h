#pragma once
// What the tests of every product's saved states share: where the bytes of
// a state the writer wrote lie, random states of a product's container, a
// cheap picture of everything a load may change, and a sweep of single bit
// flips through a state, loaded into fresh containers.

#include <plugin_model/iparam_container.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace vexo::test::plugin_states {

/// What a byte of a state chunk is. Values (the eight bytes of a table
/// entry's number) and texts (their characters, not the closing zero) may
/// change without breaking the chunk; every other byte is its structure.
enum class ByteKind : std::uint8_t { Structure, MainValue, BankValue, Text };

/// Each byte of a version 6 chunk as the writer lays it out, and the
/// parameter id of each value byte (0 for the others). Empty when the
/// chunk is not laid out so.
struct ChunkMap {
    std::vector<ByteKind> kinds;
    std::vector<std::uint32_t> ids;
};
ChunkMap mapChunk(std::span<const std::uint8_t> chunk);

/// Random values in every bank and configuration (stepped parameters off
/// their steps too, as hosts may set them), random texts, and a random
/// current bank and configuration.
void randomize(JOX::IParamContainer& container, std::mt19937& random);

/// Everything a load may change, as text to compare.
std::string picture(const JOX::IParamContainer& container);

/// The state saved through the presets' in-memory transport.
std::vector<std::uint8_t> saveState(JOX::IParamContainer& container);
/// Loads `chunk` through the in-memory transport; whether it was taken.
bool loadState(JOX::IParamContainer& container, std::span<const std::uint8_t> chunk);

/// The outcome of loading chunks with one bit flipped.
struct FlipReport {
    std::size_t refused = 0;
    std::size_t accepted = 0;
    /// "byte.bit" of accepted flips of structure bytes, of values that lie
    /// outside 0..1 or hold no number, and of refused flips that changed
    /// the container or told its listener.
    std::vector<std::string> structureAccepted;
    std::vector<std::string> outOfRangeAccepted;
    std::vector<std::string> refusedButChanged;
};

/// Loads `chunk` with each bit of `bits` (byte offset x 8 + bit) flipped
/// into a container made by `make` and set up by `prepare` (its state
/// differs from the chunk's), and judges each load by `map`.
FlipReport sweepFlips(const std::function<std::unique_ptr<JOX::IParamContainer>()>& make,
                      const std::function<void(JOX::IParamContainer&)>& prepare, std::span<const std::uint8_t> chunk,
                      const ChunkMap& map, std::span<const std::size_t> bits);

/// Every bit of every structure byte of `map`, then `extra` random bits of
/// the whole chunk (seeded by `seed`).
std::vector<std::size_t> structureBitsAndRandomOthers(const ChunkMap& map, std::size_t extra, std::uint32_t seed);

using MakeContainer = std::function<std::unique_ptr<JOX::IParamContainer>()>;

/// The checks every product's states pass (GoogleTest assertions): random
/// states its containers write are taken back by another container and
/// saved again byte for byte by their own after a restore.
void expectStatesTakenBackByteForByte(const MakeContainer& make, int rounds);
/// A random state with every bit of its structure flipped, one at a time,
/// and 400 random bits besides: each flip is refused whole and changes
/// nothing, unless it lies in a value or a text and the value stays one its
/// parameter holds. Prints the counts.
void expectBrokenStatesRefusedWhole(const MakeContainer& make);

} // namespace vexo::test::plugin_states
