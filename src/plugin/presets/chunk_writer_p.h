#pragma once
// Writing the state chunk of a container, and its size.

#include "chunk_codec_p.h"

#include <plugin_model/default_parameter_config.h>

#include <cstdint>
#include <map>
#include <vector>

namespace JOX {
class IParamContainer;
}

namespace JOX::detail {

/// Bank -> configuration -> parameter id -> the value block 4 stores.
using BankData = std::map<std::uint32_t, std::map<std::uint32_t, std::map<std::uint32_t, double>>>;

/// A parameter that takes part in configuration banks, with its id.
struct BankedParameter {
    std::uint32_t id = 0;
    DefaultParameterConfig description;
};

/// The container's banked parameters in its order.
std::vector<BankedParameter> bankedParameters(const IParamContainer& container);

/// The values of every bank and configuration that differ from their
/// defaults (plain values; normalized for parameters whose bank values are
/// stored normalized). Drives the parameter mappers with each configuration's
/// values on the way and sets them back to the current values at the end.
BankData collectBankData(IParamContainer& container, const std::vector<BankedParameter>& banked);

/// Appends the whole version 6 chunk of `container`. The caller holds the
/// container's lock.
void writeChunk(IParamContainer& container, ChunkBuffer& out);

/// The bytes `writeChunk` produces, with block 4 counted by its estimate.
std::uint64_t chunkSizeOf(IParamContainer& container);

} // namespace JOX::detail
