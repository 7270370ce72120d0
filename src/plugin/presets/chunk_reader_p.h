#pragma once
// Reading a state chunk into a container: the main section, the guarded block
// walk and the block bodies.

#include "chunk_codec_p.h"

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <plugin_model/default_parameter_config.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

namespace JOX {
class IParamContainer;
}

namespace JOX::detail {

class ChunkReader {
public:
    enum class Outcome {
        Loaded,   ///< read; the caller tells the container with `versionText`
        NoPreset, ///< version 0: nothing to load
        Failed,   ///< damaged; values applied so far stay applied
    };

    /// Both are lent for the reader's lifetime; the caller holds the
    /// container's lock.
    ChunkReader(ChunkSource& source, IParamContainer& container);

    /// Re-includes every parameter excluded from bank recall, then reads the
    /// chunk by its version and sets default channel names when it named none.
    Outcome read();
    /// The system version text of block 3 (empty when there was none).
    const std::string& versionText() const { return versionText_; }

private:
    enum class MainSection { Read, NoPreset, Damaged };

    // Fields. The try forms report failure by result; the others throw a
    // ChunkError, which the block reader that asked catches.
    bool tryReadU32(std::uint32_t& value);
    bool tryReadF64(double& value);
    std::uint32_t readU32();
    double readF64();
    void readTaggedString(std::string& text, std::uint32_t expectedTag);
    /// Reads a closing mark (a tagged string that carries no text).
    void readEndMark(std::uint32_t tag);
    /// Reads a block's size word and restarts the count of its text bytes.
    void beginBlock();
    /// Runs one block reader under its trace scope: reads the size word, then
    /// `body` (true when it accepts the block). A ChunkError or any other
    /// failure is logged after `failureText` and gives false.
    template <class Body>
    bool readBlock(const char* scopeText, const char* failureText, Body body);
    /// Refuses a count above `maximum` or one whose entries of at least
    /// `entryBytes` bytes cannot fit the bytes left.
    void checkCount(std::uint64_t count, std::uint64_t entryBytes, std::uint32_t maximum, const char* what) const;
    /// Reads a count and that many (parameter id, value) pairs; a repeated id
    /// keeps its last value. `what` names the table in the count check.
    std::map<std::uint32_t, double> readValueTable(const char* what);
    /// Reads a preset's name and category and the entry's end mark.
    void readPresetInfo(std::string& name, std::string& category);
    /// The container's description of `id`, looked up once per chunk.
    const DefaultParameterConfig* describe(std::uint32_t id);

    MainSection readMainSection();
    void applyMainEntry(std::uint32_t configuration, std::uint32_t id, double value);
    bool walkBlocks();
    bool readBlockHeader(std::uint32_t& id);
    void jumpThroughBlock();
    bool loadPresetSection();
    bool loadChannelDescription();
    bool loadSystemVersion();
    bool loadConfigBanks();
    bool readConfigBanks();
    std::optional<double> convertBankValue(const DefaultParameterConfig& d, double value) const;
    void applyBankEntry(std::uint8_t bank, std::uint8_t configuration,
                        const std::map<std::uint32_t, double>& defaults,
                        const std::map<std::uint32_t, double>& values, std::set<std::uint32_t>& driven);
    bool loadConfigBankRecall();
    void setDefaultChannelNames();

    ChunkSource& source_;
    IParamContainer& container_;
    std::unordered_map<std::uint32_t, std::optional<DefaultParameterConfig>> descriptions_;

    std::uint32_t version_ = 2;
    std::uint32_t chunkConfigCount_ = 0;
    std::uint32_t usedConfigCount_ = 0;
    std::uint32_t activeConfig_ = 0;
    std::uint32_t secondChannelEntries_ = 0;
    bool useMapperConversion_ = false;
    bool version6Chunk_ = false;
    bool channelsRead_ = false;
    std::string versionText_;
    std::uint32_t blockSize_ = 0;
    // Tag words and text bytes read in the current block; 64-bit so that a
    // huge length cannot wrap past the block's size word.
    std::uint64_t blockPosition_ = 0;
};

template <class Body>
bool ChunkReader::readBlock(const char* scopeText, const char* failureText, Body body)
{
    ScopeLogger scope(__FILE__, __LINE__, scopeText, LogLevel::Info);
    try {
        beginBlock();
        return body();
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, failureText << e.what());
        return false;
    }
}

} // namespace JOX::detail
