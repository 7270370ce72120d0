// What the executor writes to its unit proxy, and how it chooses the unit's
// audio rate from the per-unit configuration.
#include "recording_proxy.h"

#include <plugin_link/connect_plugin_servant.h>
#include <plugin_model/app_context.h>
#include <test_support/temp_data_folder.h>

#include <core/file/config_reader.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>

namespace {

using namespace JOX;
using Call = vexo::test::RecordingProxy::Call;

/// An executor whose proxy and identity a test sets directly.
class TestExecutor : public ConnectPluginExecutor {
public:
    // Stands in for a real connection: ids, hardware type and version come first, then the proxy,
    // and the connected flag last. The defaults 24 and 1 are the pair the rate tests pass to
    // unitConfigKey, so changing them here alone would make the executor look up keys those tests
    // never wrote.
    void open(std::shared_ptr<IUnitProxy> proxy, std::uint16_t hwType = 24, std::uint16_t hwVersion = 1)
    {
        id_.store(77);
        connectionId_.store(1234);
        hwType_.store(hwType);
        hwVersion_.store(hwVersion);
        setProxy(std::move(proxy));
        connected_.store(true);
    }
    // Takes the proxy away but leaves the connected flag and the ids as open set them, which gives
    // an executor that counts as connected yet has nothing to write to.
    void release() { setProxy(nullptr); }
};

// The records go one by one through a single executor, and calls is the full, ordered list of what
// the proxy must have recorded. An empty list means that nothing may reach the proxy.
struct WriteCase {
    const char* name;
    std::vector<ParamChangeBean> records;
    bool typeFlag;
    std::vector<Call> calls;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WriteCase. Without it a failing case would be shown as raw bytes instead of its name.
void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class SingleWrites : public testing::TestWithParam<WriteCase> {};

TEST_P(SingleWrites, EachRecordGoesToTheMatchingProxyWrite)
{
    const auto& c = GetParam();
    auto proxy = std::make_shared<vexo::test::RecordingProxy>();
    TestExecutor executor;
    executor.open(proxy);
    // Registered for every case, though only the last one uses address 99. Its change must still
    // return true: an ignored address counts as handled, not as refused.
    executor.addIgnoredParam(99);
    for (const auto& record : c.records)
        EXPECT_TRUE(executor.paramChange(record, 3, c.typeFlag));
    EXPECT_EQ(proxy->calls(), c.calls);
}

// In the first case 300 is 0x012C and the record is not a word, so only 0x2C, which is 44, goes
// out. Byte records carry type 1, or 70 when the flag is set. The word 0x1234 is sent low byte
// first, as 0x34 then 0x12, and is recorded with type 0.
INSTANTIATE_TEST_SUITE_P(
    Executor, SingleWrites,
    testing::Values(WriteCase{"ByteRecordTakesTheLowByte", {ParamChangeBean(5, std::uint16_t{300}, false)}, false,
                              {{"sendParam", {5, 44}, 3, 1}}},
                    WriteCase{"FlaggedByteRecordIsType70", {ParamChangeBean(5, std::uint8_t{7})}, true,
                              {{"sendParam", {5, 7}, 3, 70}}},
                    WriteCase{"WordRecordHasNoType", {ParamChangeBean(6, std::uint16_t{0x1234}, true)}, false,
                              {{"sendHighParam", {6, 0x34, 0x12}, 3, 0}}},
                    WriteCase{"IgnoredAddressSendsNothing", {ParamChangeBean(99, std::uint8_t{1})}, false, {}}));

TEST(Executor, NotConnectedRefusesAndSendsNothing)
{
    auto proxy = std::make_shared<vexo::test::RecordingProxy>();
    TestExecutor executor;
    // open was not called on this executor, so its connected flag was not set by the test. The
    // single change, the list and the event must each return false.
    EXPECT_FALSE(executor.paramChange(ParamChangeBean(1, std::uint8_t{2}), 250, false));
    EXPECT_FALSE(executor.paramsChange({ParamChangeBean(1, std::uint8_t{2})}, 250, false));
    EXPECT_FALSE(executor.paramEvent(1, 0, 250));
    EXPECT_TRUE(proxy->calls().empty());
}

TEST(Executor, ARefusedWriteIsReported)
{
    auto proxy = std::make_shared<vexo::test::RecordingProxy>();
    // With accept false the proxy turns the write down, and that answer has to come back as the
    // return value of both the change and the event instead of being swallowed.
    proxy->accept = false;
    TestExecutor executor;
    executor.open(proxy);
    EXPECT_FALSE(executor.paramChange(ParamChangeBean(1, std::uint8_t{2}), 250, false));
    EXPECT_FALSE(executor.paramEvent(1, 0, 250));
}

TEST(Executor, AReleasedProxyRefusesASingleWriteAndPassesAStateWithoutSending)
{
    auto proxy = std::make_shared<vexo::test::RecordingProxy>();
    TestExecutor executor;
    executor.open(proxy);
    // The executor stays connected here, so the checks below reach the missing proxy and not the
    // test for a connection.
    executor.release();
    // A single change that went nowhere is not sent: the caller must not
    // count it as the unit's value.
    EXPECT_FALSE(executor.paramChange(ParamChangeBean(1, std::uint8_t{2}), 250, false));
    // Unlike the single change above, a whole state returns true without a proxy, so true from
    // writeParams does not prove that anything was sent.
    EXPECT_TRUE(executor.writeParams(0, {{0, {ParamChangeBean(1, std::uint8_t{2})}}}, 250));
    EXPECT_TRUE(proxy->calls().empty());
}

TEST(Executor, AThrowingProxyIsARefusalForByteAndWordWrites)
{
    auto proxy = std::make_shared<vexo::test::RecordingProxy>();
    // Byte and word records go through different proxy calls, so an exception has to be caught on
    // both paths and turned into false.
    proxy->throwOnSend = true;
    TestExecutor executor;
    executor.open(proxy);
    EXPECT_FALSE(executor.paramChange(ParamChangeBean(1, std::uint8_t{2}), 250, false));
    EXPECT_FALSE(executor.paramChange(ParamChangeBean(6, std::uint16_t{0x1234}, true), 250, false));
    // The same executor is used again after two exceptions, which shows that a failed write leaves
    // nothing behind that blocks the next one.
    proxy->throwOnSend = false;
    EXPECT_TRUE(executor.paramChange(ParamChangeBean(1, std::uint8_t{2}), 250, false)) << "and it recovers";
}

TEST(Executor, ListsSplitByWidth)
{
    auto proxy = std::make_shared<vexo::test::RecordingProxy>();
    TestExecutor executor;
    executor.open(proxy);
    // An empty list succeeds and leaves no call behind, which is why the expected calls below
    // start with the word list.
    EXPECT_TRUE(executor.paramsChange({}, 250, false));
    EXPECT_TRUE(executor.paramsChange({ParamChangeBean(1, std::uint16_t{0x0102}, true)}, 4, true));
    // The bytes for 1 and 6 are joined in one list although a word stands between them. The byte
    // list goes out first and the word list second, so the order of the records is kept within a
    // width but not across widths.
    EXPECT_TRUE(executor.paramsChange({ParamChangeBean(1, std::uint8_t{2}), ParamChangeBean(3, std::uint16_t{0x0405}, true),
                                       ParamChangeBean(6, std::uint8_t{7})},
                                      5, true));
    // The type flag was set for both lists, yet only the byte list shows 70; word lists are
    // recorded with 0 either way. The word 0x0102 appears as 0x02, 0x01 after its address.
    const std::vector<Call> expected{{"sendHighParamList", {1, 0x02, 0x01}, 4, 0},
                                     {"sendParamList", {1, 2, 6, 7}, 5, 70},
                                     {"sendHighParamList", {3, 0x05, 0x04}, 5, 0}};
    EXPECT_EQ(proxy->calls(), expected);
}

struct StateCase {
    const char* name;
    // A std::map walks its keys in ascending order, so the first setup is the one with the lowest
    // number, whatever order a case lists them in.
    std::map<std::uint8_t, std::vector<ParamChangeBean>> setups;
    bool accepted;
    /// Payload after the 13-byte header (empty: nothing sent).
    std::vector<std::uint8_t> payload;
};

void PrintTo(const StateCase& c, std::ostream* os)
{
    *os << c.name;
}

class StateWrites : public testing::TestWithParam<StateCase> {};

TEST_P(StateWrites, CountsAndRows)
{
    const auto& c = GetParam();
    auto proxy = std::make_shared<vexo::test::RecordingProxy>();
    TestExecutor executor;
    executor.open(proxy);
    EXPECT_EQ(executor.writeParams(1, c.setups, 250), c.accepted);
    const auto calls = proxy->calls();
    // No payload means that no call was made, so the test has to stop before it reads calls[0].
    if (c.payload.empty()) {
        EXPECT_TRUE(calls.empty());
        return;
    }
    ASSERT_EQ(calls.size(), 1u);
    // These must be ASSERTs: begin() + 13 below would run past the end of a shorter message.
    ASSERT_GE(calls[0].bytes.size(), 13u);
    EXPECT_EQ(calls[0].bytes[1], 34);
    EXPECT_EQ(std::vector<std::uint8_t>(calls[0].bytes.begin() + 13, calls[0].bytes.end()), c.payload);
}

// The std::uint8_t value selects a byte record; word records are written out in the cases with a
// 16-bit value and true.
const ParamChangeBean b(std::uint8_t a, std::uint8_t v)
{
    return ParamChangeBean(a, v);
}

// After five leading bytes, of which the second is the number of setups, the third the byte
// records and the fourth the word records per setup, comes one row per setup: its number, address
// and value pairs, then words as address, low byte, high byte. With three byte records a row is 1
// + 3 * 2 = 7 bytes, so the empty setup 0 in the first case is seven zeros. The same two setups in
// the opposite order are refused and nothing is sent.
INSTANTIATE_TEST_SUITE_P(
    Executor, StateWrites,
    // The counts are those of the first setup that has records; a setup
    // without records gets zeroed entries.
    testing::Values(StateCase{"EmptyThenThreeIsAccepted", {{0, {}}, {1, {b(1, 2), b(3, 4), b(5, 6)}}}, true,
                              {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 3, 4, 5, 6}},
                    StateCase{"ThreeThenEmptyIsRefused", {{0, {b(1, 2), b(3, 4), b(5, 6)}}, {1, {}}}, false, {}},
                    StateCase{"ASingleSetupIsNeverCompared", {{2, {b(1, 2)}}}, true, {1, 1, 1, 0, 0, 2, 1, 2}},
                    StateCase{"WordsAndBytesPerRow",
                              {{0, {b(1, 2), ParamChangeBean(9, std::uint16_t{0x1234}, true)}},
                               {1, {b(1, 3), ParamChangeBean(9, std::uint16_t{0x0506}, true)}}},
                              true,
                              {1, 2, 1, 1, 0, 0, 1, 2, 9, 0x34, 0x12, 1, 1, 3, 9, 0x06, 0x05}}));

/// The per-unit values live in the user configuration file of the test's
/// data folder.
ConfigReader* configReader()
{
    // Made before the reader is fetched, so that the user file has a folder to be written to. A
    // folder that already exists is no error.
    std::filesystem::create_directories(vexo::test::dataFolder() + "config");
    return ConfigReader::getInstance();
}

// id is the return value of setSampleRate; unitRate and ratio are what the executor reports
// afterwards. A null key leaves the unit without any configured rate.
struct RateCase {
    const char* name;
    float hostRate;
    const char* key;
    int configured;
    std::uint16_t id;
    float unitRate;
    std::uint32_t ratio;
};

void PrintTo(const RateCase& c, std::ostream* os)
{
    *os << c.name;
}

class SampleRates : public testing::TestWithParam<RateCase> {};

TEST_P(SampleRates, ChoosesTheUnitRateAndRatio)
{
    const auto& c = GetParam();
    auto* config = configReader();
    // Values set through getInstance outlast a single case, so all four keys are overwritten
    // first. Otherwise a rate left by an earlier case could decide the result of
    // NothingConfigured.
    for (const char* key : {"sample_rate_44100", "sample_rate_48000", "audio_samples", "max_conversion_value"})
        ASSERT_TRUE(config->setValue(ConnectPluginExecutor::unitConfigKey(24, 1, key), "", ConfigSource::User));
    if (c.key != nullptr) {
        ASSERT_TRUE(config->setValue(ConnectPluginExecutor::unitConfigKey(24, 1, c.key), std::to_string(c.configured),
                                     ConfigSource::User));
    }
    TestExecutor executor;
    executor.open(std::make_shared<vexo::test::RecordingProxy>());
    EXPECT_EQ(executor.setSampleRate(c.hostRate), c.id);
    // Exact comparison of floats works here because the rates are whole numbers that a float holds
    // without rounding.
    EXPECT_EQ(executor.getUnitSampleRate(), c.unitRate);
    EXPECT_EQ(executor.getDecimationRatio(), c.ratio);
}

// The ratio is host rate over configured rate: 96000 / 12000 = 8 and 44100 / 11025 = 4. A host at
// 192000 reads the 48000 key, one at 32000 the 44100 key. There 16000 still yields the ratio 2,
// but id and unit rate stay 0. A NaN host rate also ends at the 44100 key and gets id 5, with a
// ratio of 0 because NaN has no integer value.
INSTANTIATE_TEST_SUITE_P(Executor, SampleRates,
                         testing::Values(RateCase{"R96kAt12k", 96000, "sample_rate_48000", 12000, 2, 12000, 8},
                                         RateCase{"R44k1At11k", 44100, "sample_rate_44100", 11025, 1, 11025, 4},
                                         RateCase{"R192kAt48k", 192000, "sample_rate_48000", 48000, 6, 48000, 4},
                                         RateCase{"R48kAt48k", 48000, "sample_rate_48000", 48000, 6, 48000, 1},
                                         RateCase{"R32kReadsThe44k1Family", 32000, "sample_rate_44100", 16000, 0, 0, 2},
                                         RateCase{"NothingConfigured", 48000, nullptr, 0, 0, 0, 0},
                                         RateCase{"NaNHostRate", std::numeric_limits<float>::quiet_NaN(),
                                                  "sample_rate_44100", 44100, 5, 44100, 0}));

// Without open there is no unit whose configuration could be read, so the answer is 0 and the
// ratio stays at 0.
TEST(Executor, SampleRateBeforeAnyUnitAnswersZeroAndChangesNothing)
{
    TestExecutor executor;
    EXPECT_EQ(executor.setSampleRate(48000), 0);
    EXPECT_EQ(executor.getDecimationRatio(), 0u);
}

// A product's sample-rate converter reads the configuration, which may
// throw; the call comes from the audio thread, so nothing may escape.
TEST(Executor, AFailingRateLookupOnTheAudioThreadAnswersZero)
{
    struct ThrowingConverter : ISampleRateConverter {
        std::uint16_t convertSampleRate(float) override { throw std::runtime_error("configuration unreadable"); }
    };
    // Registered under the id by which the executor finds a converter, so this one answers in
    // place of the lookup in the configuration.
    AppContext::get().registerBean<ISampleRateConverter>("JOX_GLOBAL_SAMPLE_RATE_CONVERTER_ID",
                                                         std::make_unique<ThrowingConverter>());
    {
        // The inner scope destroys the executor before clear runs, so it cannot outlive a
        // converter it may still refer to.
        TestExecutor executor;
        executor.open(std::make_shared<vexo::test::RecordingProxy>());
        EXPECT_EQ(executor.setSampleRate(48000), 0);
    }
    // The context is global; a converter left in it would make the rate tests that run later fail.
    AppContext::get().clear();
}

TEST(Executor, AudioSampleCountsThatCannotBeFramedAreRefusedAndScalesClamped)
{
    auto* config = configReader();
    ASSERT_TRUE(config->setValue(ConnectPluginExecutor::unitConfigKey(24, 1, "sample_rate_48000"), "48000",
                                 ConfigSource::User));
    // A level takes two bytes, so 40000 of them need 80000, more than the 65535 a 16-bit length
    // can hold. The count is refused as 0, while the scale of 70000 is only clamped.
    ASSERT_TRUE(config->setValue(ConnectPluginExecutor::unitConfigKey(24, 1, "audio_samples"), "40000", ConfigSource::User));
    ASSERT_TRUE(config->setValue(ConnectPluginExecutor::unitConfigKey(24, 1, "max_conversion_value"), "70000",
                                 ConfigSource::User));
    auto proxy = std::make_shared<vexo::test::RecordingProxy>();
    TestExecutor executor;
    executor.open(proxy);
    // The refused sample count does not spoil the rate, which still gets its id.
    EXPECT_EQ(executor.setSampleRate(48000), 6);
    EXPECT_EQ(executor.getAudioSamples(), 0u) << "40000 levels would wrap the 16-bit payload length";
    EXPECT_EQ(executor.getMaxConversionValue(), 65535u);
    const std::vector<float> samples(64, 1.0f);
    // With a block size of 0 no block can ever be filled, so the samples must be dropped without a
    // message.
    executor.sendAudio({64, samples.data()});
    EXPECT_TRUE(proxy->calls().empty());
}

TEST(Executor, AudioBlocksBecomeLevelMessages)
{
    auto* config = configReader();
    ASSERT_TRUE(config->setValue(ConnectPluginExecutor::unitConfigKey(24, 1, "sample_rate_48000"), "12000",
                                 ConfigSource::User));
    ASSERT_TRUE(config->setValue(ConnectPluginExecutor::unitConfigKey(24, 1, "audio_samples"), "4", ConfigSource::User));
    // Overwritten because the previous test sets this key to 70000 in the same configuration.
    ASSERT_TRUE(config->setValue(ConnectPluginExecutor::unitConfigKey(24, 1, "max_conversion_value"), "", ConfigSource::User));
    auto proxy = std::make_shared<vexo::test::RecordingProxy>();
    TestExecutor executor;
    executor.open(proxy);
    // 48000 / 12000 makes four host samples per level, the figure the block count below depends
    // on.
    ASSERT_EQ(executor.setSampleRate(48000), 2);
    const std::vector<float> loud(32, 1.0f);
    executor.sendAudio({32, loud.data()}); // 8 levels of 4 samples: two blocks
    const auto calls = proxy->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].bytes[1], 12);
    // Four levels of two bytes plus 16 further bytes make 24.
    EXPECT_EQ(calls[0].bytes.size(), 2u * 4 + 16);
}

} // namespace
