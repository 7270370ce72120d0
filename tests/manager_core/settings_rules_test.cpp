// The value rules of the settings page: ports, config banks, blanks and the
// admin-mode marker of the window title.
#include <manager_core/settings_rules.h>

#include <gtest/gtest.h>

namespace {

using namespace JOX::SettingsRules;

// Checks the pure text rules of the settings page, mostly as tables of input and expected result.
// No state is shared between the rules, so the tests can run in any order. In the number tables -1
// stands for a refusal, and SCOPED_TRACE puts the input in quotes so that a failing blank or empty
// text can be seen.
TEST(SettingsRules, PortsAreDecimalNumbersFromOneTo65535)
{
    struct Case {
        const char* text;
        int expected; ///< -1: refused
    };
    // The port is refused rather than clamped or cut short. 4294967376 is 2^32 + 80, so a parser
    // that wraps at 32 bits would accept it as port 80.
    const Case cases[] = {
        {"9020", 9020}, {"0070", 70},  {"1", 1},     {"65535", 65535}, {"65536", -1},  {"70000", -1},
        {"0", -1},      {"000", -1},   {"", -1},     {" 80", -1},      {"80 ", -1},    {"+80", -1},
        {"-80", -1},    {"8o", -1},    {"4294967376", -1}, {"99999999999999999999999", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const auto port = parsePort(c.text);
        if (c.expected < 0) {
            EXPECT_FALSE(port.has_value());
        } else {
            ASSERT_TRUE(port.has_value());
            EXPECT_EQ(*port, c.expected);
        }
    }
}

TEST(SettingsRules, ConfigBanksAreClampedToOneToForty)
{
    struct Case {
        const char* text;
        int expected; ///< -1: not a number
    };
    // Unlike ports, banks are clamped and trailing text is dropped. -5 ends at 40 and not at 1, as
    // a negative number does when it is clamped after becoming unsigned.
    const Case cases[] = {{"0", 1},   {"1", 1},    {"12", 12}, {"40", 40}, {"41", 40},        {"55", 40},
                          {"-5", 40}, {" 7", 7},   {"8x", 8},  {"", -1},   {"abc", -1},       {"99999999999", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        std::string error;
        const auto banks = configBanks(c.text, error);
        if (c.expected < 0) {
            EXPECT_FALSE(banks.has_value());
            EXPECT_FALSE(error.empty());
        } else {
            ASSERT_TRUE(banks.has_value());
            EXPECT_EQ(*banks, static_cast<unsigned>(c.expected));
            EXPECT_TRUE(error.empty());
        }
    }
}

TEST(SettingsRules, BlanksAreRemovedEverywhere)
{
    EXPECT_EQ(withoutBlanks(" 192.168. 1.20 , 10.0.0.1 "), "192.168.1.20,10.0.0.1");
    EXPECT_EQ(withoutBlanks("   "), "");
    // Blank means the space character here: a tab stays.
    EXPECT_EQ(withoutBlanks("a\tb"), "a\tb");
}

TEST(SettingsRules, AdminMarkerGoesBeforeTheFirstDashAndComesOutOnce)
{
    struct Case {
        const char* title;
        bool on;
        const char* expected;
    };
    // A title without a dash is left as it is, and one already marked gets no second marker.
    // Switching off takes out one marker per call, so a doubled one leaves one behind.
    const Case cases[] = {
        {"Vexo v1 - Connection Type: direct", true, "Vexo v1 ADMIN MODE - Connection Type: direct"},
        {"Vexo v1 - A - B", true, "Vexo v1 ADMIN MODE - A - B"},
        {"Vexo v1 ADMIN MODE - Connection Type: none", true, "Vexo v1 ADMIN MODE - Connection Type: none"},
        {"Vexo v1", true, "Vexo v1"},
        {"Vexo v1 ADMIN MODE - Connection Type: none", false, "Vexo v1 - Connection Type: none"},
        {"Vexo v1 ADMIN MODE ADMIN MODE - x", false, "Vexo v1 ADMIN MODE - x"},
        {"Vexo v1 - Connection Type: none", false, "Vexo v1 - Connection Type: none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(withAdminMarker(c.title, c.on), c.expected);
    }
}

} // namespace
