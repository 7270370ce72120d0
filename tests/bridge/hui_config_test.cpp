// The external-controller settings: the slot file's rows, the server mode,
// the key texts, and the learn hand-shake against a server played by the
// test through the user configuration.
#include <bridge/hui_config_controller.h>
#include <bridge/hui_keys.h>

#include <core/file/config_reader.h>
#include <core/file/path_manager.h>
#include <test_support/log_capture.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

using ::testing::ElementsAre;

namespace vexo::test {
namespace {

using namespace std::chrono_literals;

// The path depends on the data folder that LogCapture prepares, so a LogCapture has to exist
// before this is called.
std::string slotPath() { return JOX::PathManager::getInstance()->getPath("config/joxsa_hui.config"); }

// Binary mode keeps the line ends as given, so a test can put "\r\n" into the file on every
// platform.
void writeSlotFile(const std::string& text)
{
    std::ofstream(slotPath(), std::ios::binary) << text;
}

// A file that does not exist reads as an empty string, which is why the tests ask
// std::filesystem::exists() when they mean that nothing was written.
std::string readSlotFile()
{
    std::ifstream file(slotPath(), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A failed ASSERT marks the test as failed but returns only from this helper; the calling test
// goes on.
void setUserValue(const char* key, const std::string& value)
{
    ASSERT_TRUE(JOX::ConfigReader::getInstance()->setValue(key, value, JOX::ConfigSource::User));
}

std::string userValue(const char* key)
{
    return JOX::ConfigReader::getInstance()->getValue(key, true, JOX::ConfigSource::User);
}

class HuiConfig : public ::testing::Test {
protected:
    LogCapture log; // prepares the data folder and its configuration
};

TEST_F(HuiConfig, SlotFileRowsReadBackWithTheirColumnsAndAreWrittenBackUnchanged)
{
    // Columns are separated by "|,|". The first row has three columns and a "\r", the blank line
    // is no row, and the second row has an empty fifth column, then the extras "x6", "" and "x7",
    // then empty ones at its end.
    writeSlotFile("In A|,|Out A|,|From\r\n"
                  "\n"
                  "In B|,|Out B|,|F B|,|T B|,||,|x6|,||,|x7|,||,||,|\n"
                  "Set port|,|Out C|,|F C|,|T C|,|Mackie Control\n");
    JOX::HUIConfigController config;
    config.load();
    ASSERT_EQ(config.rows().size(), 3u);
    const JOX::HUIUnitMapping& short_ = config.rows()[0];
    // Columns that a short row lacks read as empty, except for the protocol, which falls back to
    // "HUI". The empty fifth column of the second row gets the same default.
    EXPECT_EQ(short_.toDaw, "");
    EXPECT_EQ(short_.protocol, "HUI");
    EXPECT_FALSE(short_.enabled);
    // Empty columns at a row's end carry nothing: they are not kept (the
    // reader drops only the last, so keeping the others would lose one more
    // with every save).
    EXPECT_THAT(config.rows()[1].extra, ElementsAre("x6", "", "x7"));
    EXPECT_EQ(config.rows()[1].protocol, "HUI");

    // "Set port" in a port column stands for a port not chosen yet. portSet looks at the MIDI
    // input alone, so the third row counts as not set although its other ports have names.
    const auto entries = config.getMappingEntries();
    EXPECT_TRUE(entries[0].portSet);
    EXPECT_FALSE(entries[2].portSet); // other ports set, yet no MIDI input
    EXPECT_EQ(entries[2].protocol, "Mackie Control");

    config.addMapping();
    EXPECT_TRUE(config.getMappingEntries()[3].enabled);
    ASSERT_TRUE(config.save());
    // Saving fills each row up to five columns, so "In A|,|Out A|,|From" gains an empty column and
    // "HUI". The "\r" and the blank line are gone, and extra columns follow the fifth.
    EXPECT_EQ(readSlotFile(), "In A|,|Out A|,|From|,||,|HUI\n"
                              "In B|,|Out B|,|F B|,|T B|,|HUI|,|x6|,||,|x7\n"
                              "Set port|,|Out C|,|F C|,|T C|,|Mackie Control\n"
                              "Set port|,|Set port|,|Set port|,|Set port|,|HUI\n");

    // A restart shows every row disabled.
    JOX::HUIConfigController again;
    again.load();
    ASSERT_EQ(again.rows().size(), 4u);
    // The added row was enabled in memory, but the file has no column for that, so the state is
    // lost with the restart.
    EXPECT_FALSE(again.rows()[3].enabled);
}

TEST_F(HuiConfig, RowsAreNamedWithTwoDigitsAtLeast)
{
    JOX::HUIConfigController config;
    config.load();
    for (int i = 0; i < 10; ++i)
        config.addMapping();
    // Names count from 1 while rows count from 0: index 8 gives "UNIT_09", and index 9 gives
    // "UNIT_10" without a further zero.
    const auto entries = config.getMappingEntries();
    EXPECT_EQ(entries[0].unitName, "UNIT_01");
    EXPECT_EQ(entries[8].unitName, "UNIT_09");
    EXPECT_EQ(entries[9].unitName, "UNIT_10");
}

TEST_F(HuiConfig, RowEditsSaveOnlyWhereTheyShould)
{
    JOX::HUIConfigController config;
    config.load();
    config.addMapping();
    config.addMapping();
    EXPECT_FALSE(std::filesystem::exists(slotPath())); // adding keeps it in memory
    // Two rows exist, so row 5 is out of range: nothing changes and, unlike with an unknown field
    // name on a valid row, no file is written.
    config.setMappingField(5, "midiIn", "nowhere");
    EXPECT_FALSE(std::filesystem::exists(slotPath()));
    config.setMappingField(1, "bogus", "x"); // no field changes, the file is still written
    EXPECT_EQ(readSlotFile(), "Set port|,|Set port|,|Set port|,|Set port|,|HUI\n"
                              "Set port|,|Set port|,|Set port|,|Set port|,|HUI\n");
    config.setMappingField(1, "toDaw", "DAW 2");
    config.toggleMappingEnabled(1);
    // Row 7 does not exist and the call is ignored, so the one valid toggle decides: a new row
    // starts enabled and ends disabled.
    config.toggleMappingEnabled(7);
    EXPECT_FALSE(config.rows()[1].enabled);
    // Removes the untouched row, so the edited one moves up to index 0 and is the only one left in
    // the file. The -1 after it removes nothing.
    config.removeMapping(0);
    config.removeMapping(-1);
    EXPECT_EQ(readSlotFile(), "Set port|,|Set port|,|Set port|,|DAW 2|,|HUI\n");
}

TEST_F(HuiConfig, ModeLoadsAsZeroOrOneAndIsWrittenOnlyWhenItChanges)
{
    struct Case {
        const char* stored;
        int mode;
    };
    // Of these texts only "1" loads as mode 1; the rest give 0. "2" stands last on purpose, as the
    // configuration below loads what this loop leaves stored.
    for (const Case& c : {Case{"1", 1}, Case{"0", 0}, Case{"5", 0}, Case{"-1", 0}, Case{"", 0}, Case{"2", 0}}) {
        SCOPED_TRACE(c.stored);
        setUserValue(JOX::HuiKeys::serverMode, c.stored);
        JOX::HUIConfigController config;
        config.load();
        EXPECT_EQ(config.mode(), c.mode);
    }
    EXPECT_TRUE(log.has(3, "CLIENT MODE IS REMOVED."));

    JOX::HUIConfigController config;
    config.load(); // "2": mode 0
    // Setting treats numbers differently from loading: 5 is taken as 1 here while a stored "5"
    // loads as 0, and -3 further down becomes 0.
    config.setMode(5);
    EXPECT_EQ(userValue(JOX::HuiKeys::serverMode), "1");
    // Plants a value that differs from the mode in memory, so that a needless write by the next
    // call would show as "1".
    setUserValue(JOX::HuiKeys::serverMode, "0"); // changed behind its back
    config.setMode(1);                           // the same mode: nothing written
    EXPECT_EQ(userValue(JOX::HuiKeys::serverMode), "0");
    config.setMode(-3);
    EXPECT_EQ(config.mode(), 0);
}

TEST(HuiKeyText, KeyValuesReadAsTheServerStoresThem)
{
    struct Case {
        const char* stored;
        const char* text;
    };
    // The number is shown as hex bytes, one up to 255 and two above: 37184 is 0x9140 and gives "91
    // 40", 2748 is 0xABC and gives "0A BC". Only the low 16 bits are shown, so 70000 (0x11170)
    // gives "11 70" and -1 gives "FF FF". Leading blanks, a sign and trailing letters are
    // accepted, while text without a number or beyond the int range reads "OFF".
    const Case cases[] = {
        {"0", "OFF"},        {"64", "40"},         {"37184", "91 40"},      {"2748", "0A BC"},
        {"", "OFF"},         {"abc", "OFF"},       {"  +12x", "0C"},        {"-1", "FF FF"},
        {"70000", "11 70"}, {"2147483648", "OFF"}, {"-2147483648", "OFF"}, {"255", "FF"},
        {"256", "01 00"},
    };
    // This test has no fixture, so it makes its own capture, which must come before the first
    // setUserValue() because it prepares the configuration.
    LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        setUserValue(JOX::HuiKeys::dawToggle, c.stored);
        EXPECT_EQ(JOX::getMidiShortcutText(JOX::HuiKeys::dawToggle), c.text);
    }
    JOX::HUIConfigController config;
    setUserValue(JOX::HuiKeys::trimToggle, "37184");
    EXPECT_EQ(config.getTrimToggleKeyText(), "91 40");
    // Clearing stores the number 0 instead of removing the value, and 0 reads back as "OFF".
    config.clearTrimToggleKey();
    EXPECT_EQ(userValue(JOX::HuiKeys::trimToggle), "0");
    EXPECT_EQ(config.getTrimToggleKeyText(), "OFF");
}

/// The completions a learn reported, waited for on the test's thread.
struct Reports {
    // Guards texts and threads, which a learn's thread fills while the test's thread reads them.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> texts;
    std::vector<std::thread::id> threads;

    // The callback keeps a pointer to this object, so a Reports must outlive the controller that
    // runs the learn. The tests declare it first for that reason.
    JOX::HUIConfigController::LearnFinished sink(const std::string& tag)
    {
        return [this, tag](const std::string& daw, const std::string& trim) {
            const std::lock_guard lock(mutex);
            texts.push_back(tag + " " + daw + "/" + trim);
            threads.push_back(std::this_thread::get_id());
            changed.notify_all();
        };
    }
    // Returns at once when the reports are already there, and false if they have not come within
    // 10 seconds.
    bool waitFor(std::size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 10s, [&] { return texts.size() >= count; });
    }
    std::vector<std::string> snapshot()
    {
        const std::lock_guard lock(mutex);
        return texts;
    }
};

TEST_F(HuiConfig, ALearnEndsWhenTheServerHasLearntAndReportsTheKeysOnItsThread)
{
    Reports reports;
    JOX::HUIConfigController config(2ms);
    config.learnDawToggleKey(reports.sink("daw"));
    EXPECT_EQ(userValue(JOX::HuiKeys::midiLearn), "1");
    EXPECT_TRUE(config.isLearning());
    // The server stores the learnt key, then ends the hand-shake.
    setUserValue(JOX::HuiKeys::dawToggle, "37184");
    // Stored last because this value ends the learn: with the order reversed, the thread could
    // report before the key is there and give "OFF".
    setUserValue(JOX::HuiKeys::midiLearn, "0");
    ASSERT_TRUE(reports.waitFor(1));
    EXPECT_THAT(reports.snapshot(), ElementsAre("daw 91 40/OFF"));
    // The report must come from the learn's own thread. Reading threads without the lock works
    // here because this learn makes one report and waitFor() has already seen it.
    EXPECT_NE(reports.threads[0], std::this_thread::get_id());
    EXPECT_EQ(userValue(JOX::HuiKeys::midiLearn), "0");
}

TEST_F(HuiConfig, CancellingOrStartingAnotherLearnEndsTheRunningOneWithOneReport)
{
    Reports reports;
    JOX::HUIConfigController config(2ms);
    config.learnDawToggleKey(reports.sink("daw"));
    // The running learn is ended and reports before the new one starts, so its entry is there
    // without waiting. "2" asks the server for the trim key, as "1" does for the DAW key.
    config.learnTrimToggleKey(reports.sink("trim")); // joins the DAW learn first
    EXPECT_THAT(reports.snapshot(), ElementsAre("daw OFF/OFF"));
    EXPECT_EQ(userValue(JOX::HuiKeys::midiLearn), "2");
    EXPECT_TRUE(config.isLearning());

    config.stopMidiLearn(); // joined: the report is there when it returns
    EXPECT_THAT(reports.snapshot(), ElementsAre("daw OFF/OFF", "trim OFF/OFF"));
    EXPECT_EQ(userValue(JOX::HuiKeys::midiLearn), "0");
    EXPECT_FALSE(config.isLearning());
}

TEST_F(HuiConfig, DestroyingTheSettingsDuringALearnJoinsItsThread)
{
    Reports reports;
    {
        JOX::HUIConfigController config(2ms);
        config.learnTrimToggleKey(reports.sink("trim"));
    }
    // Read without a wait: the destructor at the end of the block has joined the thread, so the
    // report must already be there, and the hand-shake value must be back at "0".
    EXPECT_THAT(reports.snapshot(), ElementsAre("trim OFF/OFF"));
    EXPECT_EQ(userValue(JOX::HuiKeys::midiLearn), "0");
}

} // namespace
} // namespace vexo::test
