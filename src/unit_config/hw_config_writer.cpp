/*
 * Compares what connected units report with what the XML store holds and writes back the
 * differences. checkForChanges drives everything: it refreshes the store, turns the cached
 * path/value map into records, queries the units one after another, and hands new or changed
 * records to storeConfig. Live and stored configurations share one type, so a single comparison
 * serves both. The cache mirrors the file and is the source of stored lookups, so it is reloaded
 * after a write and at the start of a check. Queries block the calling thread, and nothing here
 * guards the cache against a second thread.
 */
#include <unit_config/hw_config_writer.h>

#include <unit_config/reply_handler_sync.h>
#include <unit_config/unsigned_params.h>
#include <runtime/iconnection_manager.h>

#include <core/file/file_helpers.h>
#include <core/file/parser_rapidxml.h>
#include <core/file/path_manager.h>
#include <os/file_lock.h>
#include <core/file/xml_parser.h>
#include <core/file/iparser.h>
#include <core/jox_config_manager.h>
#include <core/logger/log.h>
#include <core/logger/log_line.h>
#include <unit/default_send_msg.h>
#include <unit/message_type.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace JOX {
namespace {

// Accepts ASCII only and ignores the locale. Digits, '-' and '.' are refused as the first
// character because an XML name cannot start with them.
bool isNameChar(char c, bool first)
{
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (first)
        return letter;
    return letter || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The time stamp of a log line with blanks and slashes made path-safe:
// 15-12-2026_22:41:04.000123.
std::string storeTimestamp()
{
    // tm_mon counts from 0 and tm_year from 1900, so 11 and 126 print as 12 and 2026. The fraction
    // keeps two archives of one unit apart when they fall in the same second.
    const LogTime t = LogTime::now();
    char text[96];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d_%02d:%02d:%02d.%06d", t.local.tm_mday, t.local.tm_mon + 1,
                  t.local.tm_year + 1900, t.local.tm_hour, t.local.tm_min, t.local.tm_sec, t.millisecond);
    return text;
}

// A damaged store's copy is named after the time it was found:
// hwconfig.xml.damaged-20261215-224104 (a number is added when taken).
std::string damagedCopyPath(const std::string& path)
{
    const LogTime t = LogTime::now();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t.local.tm_year + 1900, t.local.tm_mon + 1,
                  t.local.tm_mday, t.local.tm_hour, t.local.tm_min, t.local.tm_sec);
    const std::string base = path + ".damaged-" + stamp;
    std::string candidate = base;
    // Tries the plain name, then -1 up to -999. The last candidate is returned unchecked; if it is
    // taken too, the copy in replaceDamagedStore fails and the damaged file stays where it is.
    for (int n = 1; fileExists(candidate) && n < 1000; ++n)
        candidate = base + "-" + std::to_string(n);
    return candidate;
}

// Whether the store holds no usable document: a readable file that does not
// parse, or whose root is not the configuration root. A missing file (the
// parser creates it) or something other than a file (not ours to replace) is
// not damaged.
bool isDamagedStore(const std::string& path, const std::string& root)
{
    // An empty file does not count as damaged. When file_size fails it returns the largest value
    // rather than 0, so the error code has to be tested as well.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || std::filesystem::file_size(path, error) == 0 || error)
        return false;
    // A file that exists but cannot be opened, for example for lack of rights, says nothing about
    // its content and must not be replaced.
    if (!std::ifstream(path, std::ios::binary).is_open())
        return false;
    // A parser of its own keeps the writer's open store and cache untouched while the file is
    // examined.
    ParserRapidXML probe;
    probe.load(path);
    std::map<std::string, std::string> values;
    if (!probe.readAll(values))
        return true;
    // An empty root reads as the one key "".
    for (const auto& [key, value] : values)
        if (!key.empty() && key.compare(0, root.size(), root) != 0)
            return true;
    return false;
}

// Removes one occurrence at most and leaves the text as it is when the part is absent, so callers
// can try several suffixes in turn.
void eraseFirst(std::string& text, const std::string& part)
{
    const auto at = text.find(part);
    if (at != std::string::npos)
        text.erase(at, part.size());
}

// Compares by position, so the same parameters in another order count as different. The entries
// must not be null. The sizes are compared before any element is read, which keeps the second
// list's indexes in range.
bool sameReplies(const std::vector<std::shared_ptr<HWConfigReply>>& a,
                 const std::vector<std::shared_ptr<HWConfigReply>>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i]->getCount() != b[i]->getCount())
            return false;
        std::uint8_t n = 0;
        const HWConfigParam* a1 = a[i]->getParams(n);
        const HWConfigParam* b1 = b[i]->getParams(n);
        // Both readings of each value are compared, the plain and the signed one. The getters fill
        // n, but the loop is bounded by getCount, already known to be equal on both sides.
        const HWConfigParam* a2 = a[i]->getSignedParams(n);
        const HWConfigParam* b2 = b[i]->getSignedParams(n);
        for (std::uint8_t j = 0; j < a[i]->getCount(); ++j)
            if (a1[j].id != b1[j].id || a1[j].value != b1[j].value || a2[j].id != b2[j].id || a2[j].value != b2[j].value)
                return false;
    }
    return true;
}

} // namespace

// Does not throw for a store that fails to open with a standard exception: store_ then stays null,
// and the other methods test it before use.
HWConfigWriter::HWConfigWriter(IConnectionManager* manager, Report report, std::uint32_t replyTimeoutMs)
    : manager_(manager), report_(std::move(report)), replyTimeoutMs_(replyTimeoutMs)
{
    try {
        storePath_ = PathManager::getInstance()->getPath("config/hwconfig.xml");
        std::error_code ec;
        // The directory has to exist before the parser can create a missing file in it. The error
        // code overload keeps a failure here from throwing.
        std::filesystem::create_directories(std::filesystem::path(storePath_).parent_path(), ec);
        store_ = std::make_unique<XMLParser>(storePath_);
        cache_ = store_->getAll();
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    }
}

// Without a store the cache stays empty, so a check treats each unit as new and storeConfig then
// returns false. The damage test comes before the reload so that the reload reads the replacement.
void HWConfigWriter::refreshStore()
{
    if (!store_)
        return;
    if (isDamagedStore(storePath_, root_))
        replaceDamagedStore();
    store_->reload();
    cache_ = store_->getAll();
}

void HWConfigWriter::replaceDamagedStore()
{
    // Under the lock every writer of the store takes for a change, and only
    // when the file is still damaged there: a program that rewrote it
    // meanwhile keeps what it wrote.
    const auto lock =
        vexo::os::FileLock::acquireWithin(vexo::os::lockPathBeside(storePath_), std::chrono::milliseconds(10000));
    // An empty error text means the ten seconds ran out while another holder kept the lock.
    // Nothing is replaced then, and the next check tries again. A lock that was obtained is
    // released when this function returns, before refreshStore reloads.
    if (!lock.held()) {
        JOX_LOG(LogLevel::Error, "HW configuration file " << storePath_ << " is damaged and cannot be replaced: "
                                                         << (lock.error().empty() ? "it stayed locked" : lock.error()));
        return;
    }
    if (!isDamagedStore(storePath_, root_))
        return;
    // The damaged file stays until its copy is made; the sound one then
    // takes its place in one rename, so no reader sees a missing file.
    const std::string copy = damagedCopyPath(storePath_);
    // With copy_options::none an existing target is an error, so an earlier damaged copy is not
    // overwritten. The store itself is only rewritten once the copy has succeeded.
    std::error_code error;
    if (!std::filesystem::copy_file(storePath_, copy, std::filesystem::copy_options::none, error)) {
        JOX_LOG(LogLevel::Error, "HW configuration file " << storePath_ << " is damaged and cannot be copied to "
                                                         << copy << ": " << error.message());
    } else if (!writeFileAtomically(storePath_, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<jox-config/>\n")) {
        JOX_LOG(LogLevel::Error, "HW configuration file " << storePath_ << " is damaged and cannot be replaced.");
    } else {
        JOX_LOG(LogLevel::Warning, "HW configuration file " << storePath_ << " was damaged: replaced, the damaged "
                                                            << "one kept as " << copy);
        report("Damaged HW configuration file replaced, the damaged one kept as: " +
               std::filesystem::path(copy).filename().string());
    }
}

// Defaulted here and not in the header, where XMLParser is only declared: the unique_ptr needs the
// complete type to delete it.
HWConfigWriter::~HWConfigWriter() = default;

// The key links a live unit to its stored record, so a change to these rules makes known units
// look new. A name "X 1" with element ID 42 gives "X_1-42"; "8ch" with 5 gives "_8ch-5". A
// character of several UTF-8 bytes becomes one underscore per byte.
std::string HWConfigWriter::unitKey(const ConnectionEntry& unit)
{
    std::string key = JOXConfigManager::getUnitName(unit.getVendorId(), unit.getHWType(), false, false) + "-" +
                      std::to_string(unit.getElementId());
    // Names of other vendors come from deployment files and may hold
    // anything; the key becomes an element name, so it must be one.
    for (std::size_t i = 0; i < key.size(); ++i)
        if (!isNameChar(key[i], false))
            key[i] = '_';
    // The key holds at least the '-' and a digit, so key[0] exists even for an empty name.
    if (!isNameChar(key[0], true))
        key.insert(key.begin(), '_');
    return key;
}

// Low and high are compared separately, so a unit that now answers in only one of two stored
// widths counts as changed.
bool HWConfigWriter::sameConfig(const HWConfig& a, const HWConfig& b)
{
    return sameReplies(a.low, b.low) && sameReplies(a.high, b.high);
}

void HWConfigWriter::report(const std::string& text)
{
    if (report_)
        report_(text);
    else
        JOX_LOG(LogLevel::Info, text);
}

// The path is relative to root_, which already ends in a slash. A missing entry and an empty one
// both give an empty string; parseStoredConfig relies on this to detect an absent count.
std::string HWConfigWriter::getValue(const std::string& path)
{
    const auto it = cache_.find(root_ + path);
    return it == cache_.end() ? std::string() : it->second;
}

// A missing or non-numeric entry reads as 0, which makes an absent section look like one without
// parameters.
int HWConfigWriter::getInt(const std::string& path)
{
    return std::atoi(getValue(path).c_str());
}

void HWConfigWriter::checkForChanges()
{
    report("Checking for hardware configuration changes.");
    refreshStore();
    // A snapshot taken before the loop: storeConfig replaces the cache during it, but these
    // records stay valid and keep the values from the start of the check.
    auto stored = loadStoredConfigs();
    std::shared_ptr<ConnectionEntry[]> units;
    std::uint16_t count = 0;
    if (manager_ != nullptr)
        manager_->getConnectedUnits(units, 0xFFFE, 255, 0xFFFF, count);
    for (std::uint16_t i = 0; units && i < count; ++i) {
        const ConnectionEntry unit = units[i];
        if (skippedTypes_.count(unit.getHWType()))
            continue;
        const std::string key = unitKey(unit);
        if (unit.getSWStatus() == 0) {
            report(key + " is in BOOTLOADER state, storing of HW configuration skipped.");
            continue;
        }
        // A unit that answered nothing gets no report line, and its stored configuration stays
        // untouched.
        const auto fetched = readUnitConfig(unit);
        if (!fetched)
            continue;
        // Each line tells what was stored, so it follows the write.
        const auto found = stored.find(key);
        if (found == stored.end()) {
            if (storeConfig(key, *fetched, true, unit.getHWType()))
                report("Adding HW configuration for: " + key);
            else
                report("HW configuration for: " + key + " could not be stored.");
        } else if (!sameConfig(*fetched, *found->second)) {
            // The old values are archived first, and && stops if that fails, so the current
            // section is not overwritten before its content is kept under previous/. After a
            // failed archive the difference remains and the next check tries again.
            if (storeConfig(key, *found->second, false, unit.getHWType()) &&
                storeConfig(key, *fetched, true, unit.getHWType()))
                report("Storing and updating HW configuration for: " + key);
            else
                report("HW configuration for: " + key + " could not be stored.");
        } else {
            report("HW configuration for: " + key + " did not change.");
        }
    }
    report("Done.");
}

// Blocks for up to replyTimeoutMs_ on one query. A null result does not tell a time-out from an
// unreachable unit or an empty answer; only the time-out is logged here.
std::shared_ptr<HWConfigReply> HWConfigWriter::requestHWConfig(std::uint8_t channel, std::uint32_t elementId, bool wide)
{
    std::shared_ptr<IUnitProxy> proxy;
    if (manager_ == nullptr || !manager_->getProxy(proxy, elementId) || !proxy)
        return nullptr;
    DefaultSendMsg request;
    if (!request.buildRequest(elementId, channel, wide ? MessageType::HwConfigQuery16 : MessageType::HwConfigQuery8, true))
        return nullptr;
    auto handler = std::make_unique<ReplyHandlerSync>(replyTimeoutMs_);
    std::shared_ptr<HWConfigReply> result;
    // The listener is registered before sending, otherwise a quick answer could arrive with nobody
    // waiting for it. It is tied to the sequence number that belongs to this request.
    if (proxy->addReplyListener(handler.get(), request.getSequence()) && proxy->send(request)) {
        const auto reply = handler->wait();
        auto config = std::dynamic_pointer_cast<HWConfigReply>(reply);
        if (config && config->getCount() != 0)
            result = config;
        if (!reply)
            JOX_LOG(LogLevel::Info, "Element " << elementId << " didn't reply with HWConfigReply");
    }
    // The proxy was given a raw pointer, so the handler is taken off before the unique_ptr
    // destroys it, also when sending failed.
    proxy->removeReplyListener(handler.get());
    return result;
}

// Queries run one after another, so a silent unit with 8 channels and a 1000 ms time-out takes
// about 16 seconds. Only answers are appended: if channels 0 and 2 answer, channel 2 sits at index
// 1, and that index is what gets stored.
std::shared_ptr<HWConfigWriter::HWConfig> HWConfigWriter::readUnitConfig(const ConnectionEntry& unit)
{
    auto record = std::make_shared<HWConfig>();
    // A unit that reports no channels is still asked once, as channel 0.
    const unsigned channels = std::max<unsigned>(unit.getChannelCount(), 1);
    for (unsigned c = 0; c < channels; ++c) {
        if (auto low = requestHWConfig(static_cast<std::uint8_t>(c), unit.getElementId(), false))
            record->low.push_back(low);
        if (auto high = requestHWConfig(static_cast<std::uint8_t>(c), unit.getElementId(), true))
            record->high.push_back(high);
    }
    if (record->low.empty() && record->high.empty())
        return nullptr;
    return record;
}

// Finds units by their params-count entries: "/jox-config/current/X_1-42/low/params-count" is cut
// down to "X_1-42". Paths under previous/ normally lack "current" and are passed over. A unit with
// both widths matches twice; the second pass builds the same record again and replaces the first.
std::map<std::string, std::shared_ptr<HWConfigWriter::HWConfig>> HWConfigWriter::loadStoredConfigs()
{
    std::map<std::string, std::shared_ptr<HWConfig>> result;
    for (const auto& [path, value] : cache_) {
        if (path.find("current") == std::string::npos || path.find("params-count") == std::string::npos)
            continue;
        std::string key = path;
        eraseFirst(key, root_ + "current/");
        eraseFirst(key, "/low/params-count");
        eraseFirst(key, "/high/params-count");
        auto record = std::make_shared<HWConfig>();
        record->low = parseStoredConfig(key, false);
        record->high = parseStoredConfig(key, true);
        result[key] = record;
    }
    return result;
}

// Rebuilds replies from the cache in the form a live query gives, so that sameConfig can compare
// the two. A width that was not stored yields an empty list.
std::vector<std::shared_ptr<HWConfigReply>> HWConfigWriter::parseStoredConfig(const std::string& unitKey, bool high)
{
    const std::string base = "current/" + unitKey + (high ? "/high" : "/low");
    std::vector<std::shared_ptr<HWConfigReply>> replies;
    const auto sectionCount = static_cast<std::uint8_t>(getInt(base + "/params-count"));
    if (sectionCount == 0)
        return replies;
    const int channels = getInt(base + "/channels");
    // The limit of 256 keeps a wrong channel number in the file from causing an endless run of
    // empty replies.
    for (int i = 0; i < channels && i < 256; ++i) {
        const std::string channel = base + "/channel-" + std::to_string(i);
        // Channels may differ in their counts: each keeps its own. Files
        // written without it give every channel the section's count.
        const std::string own = getValue(channel + "/count");
        const auto n = own.empty() ? sectionCount : static_cast<std::uint8_t>(std::atoi(own.c_str()));
        if (high) {
            std::vector<std::pair<std::uint8_t, std::int16_t>> records;
            for (int j = 0; j < n; ++j)
                records.emplace_back(static_cast<std::uint8_t>(getInt(channel + "/signed-param-id-" + std::to_string(j))),
                                     static_cast<std::int16_t>(getInt(channel + "/signed-param-value-" + std::to_string(j))));
            replies.push_back(std::make_shared<HWConfigReply>(records));
        } else {
            // The mask undoes the sign storeConfig may have written: -3 and 253 both come back as
            // 253, so the result does not depend on how the byte was printed. The element type of
            // the vector also selects the 8-bit constructor of the reply.
            std::vector<std::pair<std::uint8_t, std::uint16_t>> records;
            for (int j = 0; j < n; ++j)
                records.emplace_back(static_cast<std::uint8_t>(getInt(channel + "/param-id-" + std::to_string(j))),
                                     static_cast<std::uint16_t>(getInt(channel + "/param-value-" + std::to_string(j)) & 0xFF));
            replies.push_back(std::make_shared<HWConfigReply>(records));
        }
    }
    return replies;
}

// Collects every path and value first and writes them in one setValues call. A current record goes
// to a fixed section and is updated in place; a previous one gets a new section for each time
// stamp.
bool HWConfigWriter::storeConfig(const std::string& unitKey, const HWConfig& record, bool current, std::uint16_t hwType)
{
    if (!store_)
        return false;
    const std::string section = root_ + (current ? "current/" + unitKey : "previous/" + unitKey + "_" + storeTimestamp());
    std::vector<std::pair<std::string, std::string>> pairs;
    auto add = [&](const std::string& path, long value) { pairs.emplace_back(section + path, std::to_string(value)); };
    auto addSection = [&](const std::vector<std::shared_ptr<HWConfigReply>>& replies, bool high) {
        if (replies.empty())
            return;
        const std::string part = high ? "/high" : "/low";
        // loadStoredConfigs recognises a unit by this entry, and parseStoredConfig skips the width
        // when it is 0. It holds the first channel's count; the count written per channel below is
        // the one that applies on reading.
        add(part + "/params-count", replies.front()->getCount());
        add(part + "/channels", static_cast<long>(replies.size()));
        for (std::size_t i = 0; i < replies.size(); ++i) {
            const std::string channel = part + "/channel-" + std::to_string(i);
            // Both getters set n, and the value left by the second call bounds the loop and is
            // stored as the channel's count.
            std::uint8_t n = 0;
            const HWConfigParam* first = replies[i]->getParams(n);
            const HWConfigParam* second = replies[i]->getSignedParams(n);
            add(channel + "/count", n);
            for (std::uint8_t j = 0; j < n; ++j) {
                const std::string index = std::to_string(j);
                if (high) {
                    add(channel + "/signed-param-id-" + index, second[j].id);
                    add(channel + "/signed-param-value-" + index, second[j].value);
                } else {
                    add(channel + "/param-id-" + index, first[j].id);
                    // The hardware type and parameter id decide which reading is written: a byte
                    // 200 is stored as 200 for an unsigned parameter and as -56 for a signed one.
                    // Wide values are written from the signed reading, so 40000 would appear as
                    // -25536.
                    const long value = isUnsignedParam(hwType, first[j].id) ? first[j].value : second[j].value;
                    add(channel + "/param-value-" + index, value);
                }
            }
        }
    };
    addSection(record.low, false);
    addSection(record.high, true);
    if (pairs.empty())
        return true;
    const bool written = store_->parser().setValues(pairs);
    if (!written)
        JOX_LOG(LogLevel::Error, "JOX::HWConfigWriter::storeConfig: cannot write " << unitKey);
    // Reloads after a failed write too, so the cache follows the file and not the values that were
    // meant to be written.
    store_->reload();
    cache_ = store_->getAll();
    return written;
}

} // namespace JOX
