#pragma once

#include <core/connection/connection_entry.h>
#include <unit/hw_config_reply.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace JOX {

class IConnectionManager;
class XMLParser;

/// Keeps the hardware configuration of every connected unit in
/// config/hwconfig.xml: per unit and channel the parameter ids and values it
/// reports as 8-bit values (low) and as 16-bit values (high), under
/// current/<unit key>; a superseded configuration moves to
/// previous/<unit key>_<time stamp>.
///
/// A check runs on the caller's thread and blocks it: every unanswered query
/// costs up to the reply time-out. One thread at a time uses a writer. The
/// report callback is called on that thread.
class HWConfigWriter {
public:
    /// The configuration of one unit: one reply per answering channel.
    struct HWConfig {
        std::vector<std::shared_ptr<HWConfigReply>> low;
        std::vector<std::shared_ptr<HWConfigReply>> high;
    };
    using Report = std::function<void(const std::string&)>;

    /// `manager` is not owned and must outlive the writer. `report` may be
    /// empty (lines then go to the log at INFO). `replyTimeoutMs` bounds each
    /// query (1000 ms in the programs). Opens the store; a failure to open it
    /// is logged and later checks store nothing.
    HWConfigWriter(IConnectionManager* manager, Report report, std::uint32_t replyTimeoutMs = 1000);
    ~HWConfigWriter();

    HWConfigWriter(const HWConfigWriter&) = delete;
    HWConfigWriter& operator=(const HWConfigWriter&) = delete;

    /// Asks every connected unit for its configuration, stores new units,
    /// keeps the old values of changed ones under previous/, and reports each
    /// step once it is done ("... could not be stored." when the write
    /// failed). Chassis units are passed over silently, units in their
    /// bootloader with a report line. A store that is damaged (a file that
    /// does not parse, or has another root) is first replaced atomically by
    /// an empty one, the damaged file copied beside it as
    /// hwconfig.xml.damaged-<yyyymmdd-hhmmss>, with a report line.
    void checkForChanges();

    /// "<unit name>-<element ID>", reduced to a valid XML element name.
    static std::string unitKey(const ConnectionEntry& unit);
    /// Same lengths, same counts, same ids and values in both arrays.
    static bool sameConfig(const HWConfig& a, const HWConfig& b);

    /// The stored configurations under current/, by unit key.
    std::map<std::string, std::shared_ptr<HWConfig>> loadStoredConfigs();
    /// Queries one channel; empty when there is no proxy, no answer in time,
    /// an answer of another kind or an empty list.
    [[nodiscard]] std::shared_ptr<HWConfigReply> requestHWConfig(std::uint8_t channel, std::uint32_t elementId,
                                                                 bool wide);
    /// Every channel of the unit in both widths; empty when nothing answered.
    [[nodiscard]] std::shared_ptr<HWConfig> readUnitConfig(const ConnectionEntry& unit);
    /// Writes the record under current/ (or previous/ with a time stamp).
    /// False when the store is not open or the file was not written; a record
    /// without values writes nothing and counts as stored.
    [[nodiscard]] bool storeConfig(const std::string& unitKey, const HWConfig& record, bool current,
                                   std::uint16_t hwType);

private:
    void report(const std::string& text);
    /// Reads the store afresh, replacing it first when it is damaged.
    void refreshStore();
    /// Copies a damaged store aside and puts an empty one in its place, under
    /// the store's lock and only if it is still damaged there.
    void replaceDamagedStore();
    std::string getValue(const std::string& path);
    int getInt(const std::string& path);
    std::vector<std::shared_ptr<HWConfigReply>> parseStoredConfig(const std::string& unitKey, bool high);

    std::string root_ = "/jox-config/";
    std::string storePath_;
    IConnectionManager* manager_;
    Report report_;
    std::uint32_t replyTimeoutMs_;
    std::set<std::uint16_t> skippedTypes_{1};
    std::unique_ptr<XMLParser> store_;
    std::map<std::string, std::string> cache_;
};

} // namespace JOX
