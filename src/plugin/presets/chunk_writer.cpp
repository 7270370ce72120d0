// The version 6 writer: main section, then blocks 1 to 5.
#include "chunk_writer_p.h"
#include "unit_value_p.h"

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <core/version_keeper.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/param_conversions.h>

#include <set>
#include <vector>

namespace JOX::detail {

namespace {

using namespace ChunkFormat;

// Bank values are evaluated through the parameter mappers, as every save of
// a version 6 chunk does.
constexpr bool UseMapper = true;

std::uint64_t bankPresetNamesSize(const IParamContainer& container, std::uint32_t bank)
{
    std::uint64_t size = 4;
    for (std::uint8_t c = 0; c < container.getConfigCount(); ++c) {
        std::string name;
        std::string category;
        container.getPresetInfo(static_cast<std::uint8_t>(bank), c, name, category);
        size += 24 + taggedStringLength(name) + taggedStringLength(category);
    }
    return size;
}

/// Block 1 holds the names of the current bank.
std::uint64_t presetSectionSize(const IParamContainer& container)
{
    return bankPresetNamesSize(container, container.getCurrentBank());
}

std::uint64_t channelDescriptionSize(const IParamContainer& container)
{
    std::uint64_t size = 8;
    for (std::uint32_t k = 0; k < container.getChannelCount(); ++k)
        size += 16 + taggedStringLength(container.getChannelName(k));
    return size;
}

std::uint64_t systemVersionSize(const std::string& text)
{
    return 20 + taggedStringLength(text);
}

std::uint64_t configBanksSize(const IParamContainer& container, const BankData& data,
                              std::size_t templateCount)
{
    if (data.empty())
        return 20;
    std::uint64_t size = 28 + 12 * std::uint64_t{templateCount};
    for (const auto& [bank, configurations] : data) {
        const std::uint64_t names = bankPresetNamesSize(container, bank);
        size += 12;
        for (const auto& [configuration, values] : configurations)
            size += 8 + 12 * std::uint64_t{values.size()} + names;
        size += 8;
    }
    return size + 8;
}

std::uint64_t configBankRecallSize(std::size_t excludedCount)
{
    return excludedCount == 0 ? 0 : 16 + 4 * std::uint64_t{excludedCount};
}

std::uint32_t sizeWord(std::uint64_t size)
{
    return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
}

class Writer {
public:
    Writer(IParamContainer& container, ChunkBuffer& out) : container_(container), out_(out) {}

    void run()
    {
        container_.spreadConfigIndependentValues();
        const std::vector<std::uint32_t> ids = container_.getParameterIds();
        const std::vector<BankedParameter> banked = bankedParameters(container_);
        const BankData bankData = collectBankData(container_, banked);
        const std::vector<std::uint32_t> excluded = container_.getExcludedFromBankRecall();
        const std::string version = VersionKeeper::getVersionText();

        out_.reserve(static_cast<std::size_t>(MainHeaderSize + std::uint64_t{ValueEntrySize} * ids.size() * 3 +
                                              1024 + 48 * banked.size()));
        writeMainSection(ids);

        out_.blockHeader(Block::PresetSection);
        writePresetSection();
        out_.blockHeader(Block::ChannelDescription);
        writeChannelDescription();
        out_.blockHeader(Block::SystemVersion);
        out_.u32(sizeWord(systemVersionSize(version)));
        out_.tagged(version, Tag::SystemVersion);
        out_.tagged({}, Tag::EntryEnd);
        out_.blockHeader(Block::ConfigBanks);
        writeConfigBanks(banked, bankData);
        if (!excluded.empty()) {
            out_.blockHeader(Block::ConfigBankRecall);
            writeConfigBankRecall(excluded);
        }
    }

private:
    void writeMainSection(const std::vector<std::uint32_t>& ids)
    {
        // What each listed id stores besides its bank 0 value, looked up once.
        struct Entry {
            bool known = false;
            bool persistent = false;
            double defaultNormalized = 0.0;
        };
        std::vector<Entry> entries(ids.size());
        DefaultParameterConfig d;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (!container_.getParameterConfig(ids[i], d))
                continue;
            entries[i] = {true, d.getPersistent(), plainToNormalized(d, d.getDefault(), true)};
        }
        const std::uint8_t configurations = container_.getConfigCount();
        const std::uint8_t active = container_.getCurrentConfig();
        JOX_LOG(LogLevel::Info, "Setting active configuration: " << unsigned{active});
        out_.u32(WrittenVersion);
        out_.u32(active);
        out_.u32(configurations);
        out_.u32(static_cast<std::uint32_t>(ids.size()));
        for (std::uint8_t c = 0; c < configurations; ++c) {
            JOX_LOG(LogLevel::Info, "Saving preset - config: " << unsigned{c});
            for (std::size_t i = 0; i < ids.size(); ++i) {
                const Entry& entry = entries[i];
                const double value = !entry.known     ? 0.0
                                     : entry.persistent ? container_.getBankValue(0, c, ids[i])
                                                        : entry.defaultNormalized;
                JOX_LOG(LogLevel::Debug, "Saving preset / config: " << unsigned{c} << " - parameter: " << ids[i]
                                                                    << ", value: " << value);
                out_.u32(ids[i]);
                out_.f64(value);
            }
        }
    }

    /// A preset's name and category and the entry's end mark.
    void writePresetInfo(const std::string& name, const std::string& category)
    {
        out_.tagged(name, Tag::PresetName);
        out_.tagged(category, Tag::PresetCategory);
        out_.tagged({}, Tag::EntryEnd);
    }

    void writePresetSection()
    {
        out_.u32(sizeWord(presetSectionSize(container_)));
        for (std::uint8_t c = 0; c < container_.getConfigCount(); ++c) {
            std::string name;
            std::string category;
            container_.getCurrentPresetInfo(c, name, category);
            writePresetInfo(name, category);
        }
    }

    void writeChannelDescription()
    {
        out_.u32(sizeWord(channelDescriptionSize(container_)));
        const std::uint32_t channels = container_.getChannelCount();
        out_.u32(channels);
        for (std::uint32_t k = 0; k < channels; ++k) {
            out_.tagged(container_.getChannelName(k), Tag::ChannelName);
            out_.tagged({}, Tag::EntryEnd);
        }
    }

    void writeConfigBanks(const std::vector<BankedParameter>& banked, const BankData& data)
    {
        out_.u32(sizeWord(configBanksSize(container_, data, banked.size())));
        out_.u32(container_.getCurrentBank());
        out_.u32(static_cast<std::uint32_t>(data.size()));
        if (!data.empty()) {
            out_.u32(DefaultBankId);
            out_.u32(static_cast<std::uint32_t>(banked.size()));
            for (const auto& [id, d] : banked) {
                JOX_LOG(LogLevel::Trace, "(Config bank) Writing default param: " << id
                                                                                 << ", value: " << d.getDefault());
                out_.u32(id);
                out_.f64(d.getDefault());
            }
            out_.tagged({}, Tag::GroupEnd);
            for (const auto& [bank, configurations] : data) {
                JOX_LOG(LogLevel::Debug, "(Config bank) Saving BANK_ID: " << bank);
                out_.u32(bank);
                out_.u32(static_cast<std::uint32_t>(configurations.size()));
                out_.u32(container_.getBankConfig(static_cast<std::uint8_t>(bank)));
                for (const auto& [configuration, values] : configurations) {
                    JOX_LOG(LogLevel::Trace, "(Config bank) Saving CONFIG_ID: " << configuration);
                    std::string name;
                    std::string category;
                    container_.getPresetInfo(static_cast<std::uint8_t>(bank), static_cast<std::uint8_t>(configuration),
                                             name, category);
                    writePresetInfo(name, category);
                    out_.u32(configuration);
                    out_.u32(static_cast<std::uint32_t>(values.size()));
                    for (const auto& [id, value] : values) {
                        JOX_LOG(LogLevel::Trace, "(Config bank) Saving Param: " << id << ", value: " << value);
                        out_.u32(id);
                        out_.f64(value);
                    }
                }
                out_.tagged({}, Tag::GroupEnd);
            }
        }
        out_.tagged({}, Tag::EntryEnd);
    }

    void writeConfigBankRecall(const std::vector<std::uint32_t>& excluded)
    {
        out_.u32(sizeWord(configBankRecallSize(excluded.size())));
        out_.u32(static_cast<std::uint32_t>(excluded.size()));
        for (const std::uint32_t id : excluded) {
            JOX_LOG(LogLevel::Trace, "(Config bank recall) Saving excluded param: " << id);
            out_.u32(id);
        }
        out_.tagged({}, Tag::EntryEnd);
    }

    IParamContainer& container_;
    ChunkBuffer& out_;
};

} // namespace

std::vector<BankedParameter> bankedParameters(const IParamContainer& container)
{
    // Both lists walk the same parameters with the same filter.
    const std::vector<std::uint32_t> ids = container.getBankParameterIds();
    std::vector<DefaultParameterConfig> descriptions = container.getBankParameterConfigs();
    std::vector<BankedParameter> banked;
    banked.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size() && i < descriptions.size(); ++i)
        banked.push_back({ids[i], std::move(descriptions[i])});
    return banked;
}

BankData collectBankData(IParamContainer& container, const std::vector<BankedParameter>& banked)
{
    BankData data;
    std::set<std::uint32_t> driven;
    const std::uint32_t banks = container.getBankCount();
    for (std::uint32_t b = 0; b < banks; ++b) {
        const auto bank = static_cast<std::uint8_t>(b);
        for (std::uint8_t c = 0; c < container.getConfigCount(); ++c) {
            for (const auto& [id, d] : banked)
                if (container.updateMapperFromParam(id, container.getBankValue(bank, c, id), UseMapper))
                    driven.insert(id);
            auto& values = data[b][c];
            for (const auto& [id, d] : banked) {
                const double value = container.getBankValue(bank, c, id);
                if (d.isRawValue()) {
                    values[id] = value;
                    continue;
                }
                const double plain = normalizedToPlain(d, value, UseMapper, false);
                const double defaultPlain = d.getDefault();
                if (plain != defaultPlain &&
                    unitValueOf(d, value) != unitValueOf(d, plainToNormalized(d, defaultPlain, UseMapper)))
                    values[id] = plain;
            }
        }
    }
    JOX_LOG(LogLevel::Info, "Refreshing Mappers to its original state (config & bank settings.");
    for (const std::uint32_t id : driven)
        container.setParameterValue(id, container.getParameterValue(id));
    return data;
}

void writeChunk(IParamContainer& container, ChunkBuffer& out)
{
    Writer(container, out).run();
}

std::uint64_t chunkSizeOf(IParamContainer& container)
{
    const std::uint64_t parameters = container.getParameterIds().size();
    std::uint64_t size = MainHeaderSize + std::uint64_t{ValueEntrySize} * container.getConfigCount() * parameters;
    const std::vector<BankedParameter> banked = bankedParameters(container);
    const BankData data = collectBankData(container, banked);
    const std::size_t templateCount = banked.size();
    const std::uint64_t blocks[] = {
        presetSectionSize(container),
        channelDescriptionSize(container),
        systemVersionSize(VersionKeeper::getVersionText()),
        configBanksSize(container, data, templateCount),
        configBankRecallSize(container.getExcludedFromBankRecall().size()),
    };
    for (const std::uint64_t block : blocks)
        if (block != 0)
            size += block + BlockHeaderSize;
    return size;
}

} // namespace JOX::detail
