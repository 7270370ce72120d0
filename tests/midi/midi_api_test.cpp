// The "midi/api" setting: its values, and where it is read.
#include <midi/midi_api.h>

#include <core/data_folder.h>
#include <core/file/config_reader.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Every case runs a setting text through midiApiFromText and compares the API it yields. The whole
// text has to match: blanks around it and upper case are forgiven, so " JACK \n" gives Jack, while
// "jackd" falls back to Automatic.
struct ApiCase {
    const char* name;
    std::string text;
    JOX::MidiApi api;
};

const ApiCase apiCases[] = {
    {"Empty", "", JOX::MidiApi::Automatic},     {"Alsa", "alsa", JOX::MidiApi::Alsa},
    {"Jack", "jack", JOX::MidiApi::Jack},       {"UpperCaseWithBlanks", " JACK \n", JOX::MidiApi::Jack},
    {"MixedCase", "Alsa", JOX::MidiApi::Alsa},  {"Unknown", "coremidi", JOX::MidiApi::Automatic},
    {"Prefix", "jackd", JOX::MidiApi::Automatic},
};

class MidiApiSetting : public ::testing::TestWithParam<ApiCase> {};

TEST_P(MidiApiSetting, NamesItsApi)
{
    EXPECT_EQ(JOX::midiApiFromText(GetParam().text), GetParam().api);
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Values, MidiApiSetting, ::testing::ValuesIn(apiCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MidiApiSetting, IsReadFromTheUserConfiguration)
{
    std::string error;
    ASSERT_TRUE(JOX::prepareDataFolder(vexo::test::dataFolder(), error)) << error;
    // Before a value is set the answer is Automatic. The two changes below show that a later call
    // sees the new value, not a remembered one.
    EXPECT_EQ(JOX::configuredMidiApi(), JOX::MidiApi::Automatic);
    ASSERT_TRUE(JOX::ConfigReader::getInstance()->setValue(JOX::midiApiSettingKey, "jack", JOX::ConfigSource::User));
    EXPECT_EQ(JOX::configuredMidiApi(), JOX::MidiApi::Jack);
    ASSERT_TRUE(JOX::ConfigReader::getInstance()->setValue(JOX::midiApiSettingKey, "alsa", JOX::ConfigSource::User));
    EXPECT_EQ(JOX::configuredMidiApi(), JOX::MidiApi::Alsa);
}

} // namespace
