// The port-number suffix: dropped when the last word reads as an int the
// way std::stoi reads it, kept (with an INFO line on "jox_midi") otherwise.
#include <midi/jox_midi_helper.h>

#include <core/logger/default_logger.h>
#include <core/logger/logger_factory_jox.h>

#include <test_support/log_capture.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using vexo::test::LogCapture;

struct StripCase {
    const char* name;
    std::string in;
    std::string out;
    // True when the suffix stays because the last word cannot be read as an int. A name with no
    // blank is kept as well, but quietly, since there is no last word to try.
    bool logs;
};

// Reading stops at the first character that is not a digit, so "12abc" reads as 12 and the whole
// word goes. The cut is at the last blank: "Dev  7" has two and keeps the first, and " 5" leaves
// an empty name.
const StripCase stripCases[] = {
    {"TrailingNumber", "Keys 25 1", "Keys 25", false},
    {"NoBlank", "Port", "Port", false},
    {"LastWordNotANumber", "My Device A", "My Device A", true},
    {"DigitsFollowedByText", "Dev 12abc", "Dev", false},
    {"NegativeNumber", "Dev -2", "Dev", false},
    {"PlusSign", "Dev +3", "Dev", false},
    {"TrailingBlank", "Dev ", "Dev ", true},
    {"NumberTooLargeForInt", "Dev 99999999999", "Dev 99999999999", true},
    {"BlankBeforeTheNumberStays", "Dev  7", "Dev ", false},
    {"JackFullName", "vexo-keys-17:Keys 25 MIDI 1", "vexo-keys-17:Keys 25 MIDI", false},
    {"JackNameWithoutNumber", "vexo-keys-17:out", "vexo-keys-17:out", false},
    {"JackBridgeName", "a2j:Keys 25 [20] (capture): Keys 25 MIDI 1", "a2j:Keys 25 [20] (capture): Keys 25 MIDI",
     false},
    {"OnlyANumber", " 5", "", false},
};

class StripPortNumber : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripPortNumber, DropsOnlyAReadableTrailingNumber)
{
    const StripCase& c = GetParam();
    LogCapture log;
    // The level is set before the call because the expected line, counted at level 3, has to get
    // through to the capture.
    JOX::LoggerFactoryJOX::getInstance()->getLogger(JOX::LogChannel::Midi)->setLevel(5);
    EXPECT_EQ(JOX::JOXMidiHelper::stripPortNumber(c.in), c.out);
    const auto lines = log.lines();
    // The count is exact both ways, so a stray line in a quiet case fails too.
    EXPECT_EQ(LogCapture::count(lines, 3, "Can't strip port value for: " + c.in + ", ex: "), c.logs ? 1u : 0u);
    EXPECT_EQ(LogCapture::count(log.defaultLines(), "Can't strip port value"), 0u) << "never on the default log";
}

INSTANTIATE_TEST_SUITE_P(Names, StripPortNumber, ::testing::ValuesIn(stripCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StripPortNumber, TwoDevicesOfOneNameGiveEqualEntries)
{
    // Both become "Keys", so a stripped name cannot tell two such ports apart.
    EXPECT_EQ(JOX::JOXMidiHelper::stripPortNumber("Keys 0"), JOX::JOXMidiHelper::stripPortNumber("Keys 1"));
}

} // namespace
