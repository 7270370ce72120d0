/*
 * Carries parameter changes, setup tables, events and audio levels from a plug-in instance to the
 * unit through an IUnitProxy. Each send first takes its own shared_ptr from proxy_, so the proxy
 * stays alive for the call even if it is replaced meanwhile. The single, list, event and audio
 * sends also require connected_, while writeParams and setActiveSetup need just the proxy.
 * sendAudio stays silent until setSampleRate has found a block size and a decimation, which the
 * two share through atomics.
 */
#include <plugin_link/connect_plugin_executor.h>

#include <plugin_link/packed_param_changes.h>
#include <plugin_link/parameters_state_info.h>
#include <plugin_model/app_context.h>
#include <plugin_model/iplugin_generic_param_config.h>
#include <runtime/iunit_proxy.h>

#include <core/file/config_reader.h>
#include <core/logger/log.h>
#include <core/logger/scope_logger.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace JOX {
namespace {

// paramChange and paramsChange choose between these two by typeFlag; 16-bit records use neither.
constexpr std::uint8_t typeNormal = MessageType::ParamChange;
constexpr std::uint8_t typeFlagged = MessageType::ParamChangeFlagged;

// Picks ProcessingParamB for the sample rate and ProcessingParamA otherwise. A missing bean or an
// exception gives NoTag, which the constructor takes as parameter not present, so construction
// goes on without the settings.
std::uint8_t readGenericTag(bool sampleRate)
{
    try {
        auto* settings = AppContext::get().getBean<IPluginGenericParamConfig>("JOX_GLOBAL_GENERIC_PARAMS_ID");
        if (settings == nullptr)
            return LinkIds::NoTag;
        return sampleRate ? settings->getProcessingParamB() : settings->getProcessingParamA();
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Warning, "Exception: " << e.what());
    } catch (...) {
        JOX_LOG(LogLevel::Error, (sampleRate ? "Unknown Exception from AppContext (while getting _sampleRateParamTag)!"
                                             : "Unknown Exception from AppContext (while getting _scParamTag)!"));
    }
    return LinkIds::NoTag;
}

/// Unit rate and sample-rate id of a configured rate F of its family.
struct RateChoice {
    // Zero in both fields means that chooseRate found no row.
    float rate = 0;
    std::uint16_t id = 0;
};

// A rate counts only within its own family: (false, 44100) gives id 5, while (true, 44100) gives
// rate 0 and id 0.
RateChoice chooseRate(bool family48, int f)
{
    static constexpr struct {
        bool family48;
        int f;
        std::uint16_t id;
    } table[] = {{false, 11025, 1}, {true, 12000, 2}, {false, 22050, 3}, {true, 24000, 4}, {false, 44100, 5}, {true, 48000, 6}};
    for (const auto& row : table)
        if (row.family48 == family48 && row.f == f)
            return {static_cast<float>(f), row.id};
    return {};
}

// Finds the whole number by which the host rate is divided to reach f. For f 12000 at host rate
// 48000 the products run 3000, 6000, 12000, so the third row answers 4. With no match the result
// is 0, which sendAudio treats as not set.
std::uint32_t decimationFor(int f, float hostRate)
{
    static constexpr struct {
        float factor;
        std::uint32_t ratio;
    } table[] = {{0.0625f, 16}, {0.125f, 8}, {0.25f, 4}, {0.5f, 2}, {1.0f, 1}};
    for (const auto& row : table) {
        const float product = hostRate * row.factor;
        // Hidden values from host projects: a product beyond int range
        // matches nothing (no undefined conversion).
        if (std::isfinite(product) && std::fabs(product) < 2.0e9f && f == static_cast<int>(std::trunc(product)))
            return row.ratio;
    }
    return 0;
}

} // namespace

ConnectPluginExecutor::ConnectPluginExecutor()
{
    JOX_TRACE_SCOPE("ConnectPluginExecutor::ConnectPluginExecutor()", LogLevel::Info);
    scParamTag_ = readGenericTag(false);
    scParamPresent_ = scParamTag_ != LinkIds::NoTag;
    sampleRateParamTag_ = readGenericTag(true);
    sampleRateParamPresent_ = sampleRateParamTag_ != LinkIds::NoTag;
    try {
        // If this bean exists, setSampleRate leaves the whole conversion to it.
        converter_ = AppContext::get().getBean<ISampleRateConverter>("JOX_GLOBAL_SAMPLE_RATE_CONVERTER_ID");
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Warning, "Exception (Sample Rate converter won't be used): " << e.what());
    } catch (...) {
        JOX_LOG(LogLevel::Error, "Unknown Exception from AppContext (Sample Rate converter won't be used)!");
    }
}

ConnectPluginExecutor::~ConnectPluginExecutor()
{
    proxy_.store(nullptr);
}

// False tells the caller that the change did not go out, and ConnectPluginEntry then keeps the id
// for later. An ignored address returns true, so it is not queued for a resend.
bool ConnectPluginExecutor::paramChange(const ParamChangeBean& change, std::uint8_t vid, bool typeFlag)
{
    // The scope text is built only when trace is on, since this runs for each single change and
    // would otherwise build a string each time.
    std::optional<ScopeLogger> scope;
    if (auto* logger = LoggerJOX::getInstance(); logger != nullptr && logger->isEnabled(LogLevel::Trace))
        scope.emplace(__FILE__, __LINE__, "ConnectPluginExecutor::paramChange vid: " + std::to_string(vid),
                      LogLevel::Trace);
    if (!connected_.load())
        return false;
    try {
        const std::uint8_t address = change.getParamId();
        if (std::find(ignored_.begin(), ignored_.end(), address) != ignored_.end()) {
            JOX_LOG(LogLevel::Warning, "ID ignored: " << int{address});
            return true;
        }
        const std::shared_ptr<IUnitProxy> proxy = proxy_.load();
        if (!proxy)
            return false;
        // A 16-bit record goes as a word whatever the flag (as in a list).
        const bool sent = change.isHighParam()
                              ? proxy->sendHighParam(address, change.getValue(), vid)
                              : proxy->sendParam(address, static_cast<std::uint8_t>(change.getValue() & 0xFF), vid,
                                                 typeFlag ? typeFlagged : typeNormal);
        if (!sent) {
            JOX_LOG(LogLevel::Error, "PROXY NOT WORKING, remove");
            return false;
        }
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
        return false;
    }
    return true;
}

// Splits the records into bytes and 16-bit words and sends at most one list of each kind, bytes
// first. A list too long to pack is logged and dropped as a whole.
bool ConnectPluginExecutor::paramsChange(const std::vector<ParamChangeBean>& changes, std::uint8_t vid, bool typeFlag)
{
    if (!connected_.load())
        return false;
    try {
        // One buffer per thread: no allocation once it has grown.
        thread_local PackedParamChanges packed;
        if (!packParamChanges(changes, packed)) {
            JOX_LOG(LogLevel::Error, "Too many parameter records for one write: " << changes.size());
            return true;
        }
        const std::shared_ptr<IUnitProxy> proxy = proxy_.load();
        if (proxy && packed.byteCount() != 0)
            proxy->sendParamList(packed.bytes.data(), packed.byteCount(), vid, typeFlag ? typeFlagged : typeNormal);
        if (proxy && packed.wordCount() != 0)
            proxy->sendHighParamList(packed.words.data(), packed.wordCount(), vid);
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    }
    return true;
}

// Sends the values of the setups as one table with a row per setup. One pair of column counts
// serves all rows, which is why the setups have to be equally large.
bool ConnectPluginExecutor::writeParams(std::uint8_t activeSetup,
                                        const std::map<std::uint8_t, std::vector<ParamChangeBean>>& setups,
                                        std::uint8_t vid)
{
    JOX_TRACE_SCOPE("JOX::ConnectPluginExecutor::writeParams", LogLevel::Info);
    if (setups.size() > 1) {
        // The first setup that is not empty gives the reference. Empty setups before it are passed
        // over, but one after it fails the check: sizes 0, 3, 3 pass, while 3, 0, 3 return false.
        std::optional<std::size_t> reference;
        for (const auto& [setup, records] : setups) {
            if (!reference) {
                if (!records.empty())
                    reference = records.size();
                continue;
            }
            if (records.size() != *reference) {
                JOX_LOG(LogLevel::Error, "Parameter sizes are not equal!");
                return false;
            }
        }
    }
    // A setup gets an entry here only if it has a record of that kind, so countOf below reads the
    // first setup that has any, and 0 if none has.
    std::map<std::uint8_t, std::vector<const ParamChangeBean*>> narrow, wide;
    for (const auto& [setup, records] : setups)
        for (const ParamChangeBean& record : records)
            (record.isHighParam() ? wide : narrow)[setup].push_back(&record);
    const auto countOf = [](const auto& map) {
        return map.empty() ? std::size_t{0} : map.begin()->second.size();
    };
    // Counts travel as one byte each.
    const auto normalCount = static_cast<std::uint8_t>(std::min<std::size_t>(countOf(narrow), 255));
    const auto highCount = static_cast<std::uint8_t>(std::min<std::size_t>(countOf(wide), 255));
    // The cut to 255 keeps the casts from wrapping: 300 byte records give 255, not 44, and the
    // loop below leaves out the other 45.
    const auto setupCount = static_cast<std::uint8_t>(std::min<std::size_t>(setups.size(), 255));
    const std::shared_ptr<IUnitProxy> proxy = proxy_.load();
    if (!proxy)
        return true;
    ParametersStateInfo message(id_.load(), connectionId_.load(), vid, setupCount, activeSetup, normalCount, highCount);
    JOX_LOG(LogLevel::Info, "Sending ParametersStateInfo with setups: " << int{setupCount} << ", params normal: "
                                                                         << int{normalCount}
                                                                         << "params high: " << int{highCount});
    // row is the position in the message and setup the id written there: setups 2 and 5 land in
    // rows 0 and 1.
    std::uint8_t row = 0;
    for (const auto& [setup, records] : setups) {
        // Ends the loop before row passes the table; a full map of 256 setups writes 255 rows.
        if (row == setupCount)
            break;
        (void)message.setSetupId(row, setup);
        // Columns are counted separately for bytes and words. The checks against the counts matter
        // because the size test above compares totals only, so a later setup may hold more words
        // and fewer bytes than the first.
        std::uint8_t n = 0, h = 0;
        for (const ParamChangeBean& record : records) {
            if (record.isHighParam()) {
                JOX_LOG(LogLevel::Debug, "Sending ParametersStateInfo setup: " << int{setup} << ", param_high_id: "
                                                                               << int{record.getParamId()}
                                                                               << ", param_high_value: " << record.getValue());
                if (h < highCount)
                    (void)message.setParamHigh(row, h++, record.getParamId(), record.getValue());
            } else {
                JOX_LOG(LogLevel::Debug, "Sending ParametersStateInfo setup: " << int{setup} << ", param_id: "
                                                                               << int{record.getParamId()}
                                                                               << ", param_value: " << record.getValue());
                if (n < normalCount)
                    (void)message.setParamNormal(row, n++, record.getParamId(),
                                                 static_cast<std::uint8_t>(record.getValue() & 0xFF));
            }
        }
        ++row;
    }
    // The proxy is its own sender.
    if (!proxy->send(message)) {
        JOX_LOG(LogLevel::Error, "EXECUTOR NOT WORKING!");
        return false;
    }
    return true;
}

// False stands for not connected, refused by the proxy or an exception. A link that is up but has
// no proxy counts as done.
bool ConnectPluginExecutor::paramEvent(std::uint8_t address, std::uint16_t code, std::uint8_t vid)
{
    if (!connected_.load())
        return false;
    try {
        const std::shared_ptr<IUnitProxy> proxy = proxy_.load();
        if (!proxy)
            return true;
        if (!proxy->sendParamEvent(address, code, vid)) {
            JOX_LOG(LogLevel::Error, "PROXY NOT WORKING, remove");
            return false;
        }
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
        return false;
    }
    return true;
}

// Turns one host block into level messages and sends them in order. audioMessages_ and
// audioRefusalLogged_ are used without a lock, so calls must not overlap.
void ConnectPluginExecutor::sendAudio(const AudioBlock& block)
{
    if (!connected_.load())
        return;
    // Both values are read once and the copies used from here on, so a setSampleRate on another
    // thread cannot change them in the middle of a block.
    const std::uint32_t samples = audioSamples_.load();
    const std::uint32_t ratio = decimation_.load();
    if (samples == 0 || ratio == 0) {
        // Logged once per refusal streak: the audio thread calls this for
        // every block.
        if (!audioRefusalLogged_) {
            audioRefusalLogged_ = true;
            JOX_LOG(LogLevel::Error, "Processor loop tries to send audio, but sample rate isn't set! ID: "
                                         << connectionId_.load());
        }
        return;
    }
    // A block that can be sent ends the streak, so the next loss of the rate is logged again.
    audioRefusalLogged_ = false;
    // Cleared here as well as at the end, because the return after a failed createMessages skips
    // the later clear.
    audioMessages_.clear();
    try {
        // A negative sample count becomes 0 instead of a huge unsigned number.
        const auto count = block.numSamples > 0 ? static_cast<std::uint32_t>(block.numSamples) : 0u;
        const auto scale = static_cast<std::uint16_t>(std::min<std::uint32_t>(maxConversion_.load(), 0xFFFF));
        if (!factory_.createMessages(id_.load(), connectionId_.load(), slotId_.load(), scale, block.samples, count,
                                     samples, ratio, audioMessages_))
            return;
        const std::shared_ptr<IUnitProxy> proxy = proxy_.load();
        if (proxy)
            for (auto& message : audioMessages_)
                if (!proxy->send(*message))
                    JOX_LOG(LogLevel::Error, "PROXY NOT WORKING, remove");
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    }
    audioMessages_.clear();
}

// paramChange searches this list without a lock, so addresses have to be added before other
// threads start sending.
void ConnectPluginExecutor::addIgnoredParam(std::uint8_t address)
{
    ignored_.push_back(address);
}

// A refusal is only logged, and without a proxy nothing happens, so the caller does not learn
// whether the setup was selected.
void ConnectPluginExecutor::setActiveSetup(std::uint8_t setup, std::uint8_t vid)
{
    const std::shared_ptr<IUnitProxy> proxy = proxy_.load();
    if (proxy && !proxy->selectSetup(setup, vid))
        JOX_LOG(LogLevel::Error, "PROXY NOT WORKING, remove");
}

// Type 11, version 2 and the name audio_samples give
// "elements/element/HWType=11/HWVersion=2/audio_samples".
std::string ConnectPluginExecutor::unitConfigKey(std::uint16_t hwType, std::uint16_t hwVersion, const char* name)
{
    return "elements/element/HWType=" + std::to_string(hwType) + "/HWVersion=" + std::to_string(hwVersion) + "/" +
           name;
}

// The key depends on the current type and version, so the result means something only while both
// hold the values of a paired unit.
int ConnectPluginExecutor::readUnitValue(const char* name) const
{
    return ConfigReader::getInstance()->getInt(unitConfigKey(hwType_.load(), hwVersion_.load(), name), false,
                                               ConfigSource::User);
}

// Finds unit rate, block size and decimation for a host rate and returns the rate id, or 0 if
// there is none. At host rate 48000, with sample_rate_48000 set to 12000, the id is 2 and the
// decimation 4.
std::uint16_t ConnectPluginExecutor::setSampleRate(float hostRate)
{
    JOX_LOG(LogLevel::Info, "Set sample rate: " << hostRate);
    try {
        if (converter_ != nullptr) {
            JOX_LOG(LogLevel::Info, "Using sample rate converter.");
            return converter_->convertSampleRate(hostRate);
        }
        // Type 0 means that no unit is known, so there is no configuration to look up; the earlier
        // values stay as they are.
        if (hwType_.load() == 0)
            return 0;
        hostSampleRate_.store(hostRate);
        // Cleared before the configuration is read, so that an exception below leaves no rate
        // instead of the one for the former host rate.
        sampleRateId_.store(0);
        unitSampleRate_.store(0.0f);
        // Only host rates of 48000, 96000 and 192000 fall into the 48000 family. Others, such as
        // 88200 or 32000, read the 44100 entry.
        const float quarter = hostRate / 4;
        const bool family48 = quarter == 12000.0f || quarter == 24000.0f || quarter == 48000.0f;
        const int f = readUnitValue(family48 ? "sample_rate_48000" : "sample_rate_44100");
        const RateChoice choice = chooseRate(family48, f);
        // The block size travels as a 16-bit payload length: above 32766
        // levels the frame would be corrupt, so such a value counts as none.
        int samples = readUnitValue("audio_samples");
        if (samples < 0 || static_cast<std::uint32_t>(samples) > AudioStreamFactory::MaxBlockSize) {
            JOX_LOG(LogLevel::Error, "audio_samples " << samples << " out of range, audio is not sent");
            samples = 0;
        }
        // Neither a size of 0 nor a ratio of 0 stops the id from being returned; each of them just
        // keeps sendAudio from sending.
        const std::uint32_t ratio = decimationFor(f, hostRate);
        // A value of 0 leaves the former scale in place, a negative one becomes 1 and 70000
        // becomes 65535.
        const int maxConversion = readUnitValue("max_conversion_value");
        JOX_LOG(LogLevel::Info, "Setting sampleRate: " << choice.rate << " for : " << hostRate << ", id: " << choice.id
                                                       << ", samples: " << samples
                                                       << ", conId: " << connectionId_.load());
        // Levels are 16-bit values: a larger scale is cut to 65535.
        if (maxConversion != 0)
            maxConversion_.store(static_cast<std::uint32_t>(std::clamp(maxConversion, 1, 65535)));
        // The configuration reads are done by now, so a read that throws leaves the former block
        // size and decimation untouched.
        audioSamples_.store(static_cast<std::uint32_t>(samples));
        decimation_.store(ratio);
        unitSampleRate_.store(choice.rate);
        sampleRateId_.store(choice.id);
        return choice.id;
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    } catch (...) {
        JOX_LOG(LogLevel::Error, "Unknown exception!");
    }
    return 0;
}

// A non-zero only_debug entry of the unit turns the side chain off whatever the tag says. With
// type 0, or when the read throws, the answer is whether the constructor found the tag.
bool ConnectPluginExecutor::isSideChainAvailable()
{
    try {
        if (hwType_.load() != 0 && readUnitValue("only_debug") != 0)
            return false;
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    }
    return scParamPresent_;
}

} // namespace JOX
