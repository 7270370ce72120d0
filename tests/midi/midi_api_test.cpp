// The "midi/api" setting's values.
#include <midi/midi_api.h>

#include <gtest/gtest.h>

#include <string>

namespace {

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

INSTANTIATE_TEST_SUITE_P(Values, MidiApiSetting, ::testing::ValuesIn(apiCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
