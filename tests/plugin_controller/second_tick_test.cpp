// The once-a-second hook: the editor's preset state, the undo/redo refresh
// after an editor registered, and the calibration preset hand-over.
#include "values_host.h"

#include <plugin_controller/calibration_presets.h>

#include <core/file/path_manager.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

TEST(CalibrationPresetReader, ReadsTheThreeLines)
{
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        std::uint32_t unitId;
        const char* category;
        const char* presetName;
    };
    // 4294967295 is the largest 32-bit id, and one more is refused instead of wrapping to 0. The
    // category may be empty but the name may not. The last text has four characters before the
    // filler, so it is four over the size limit.
    const std::vector<Case> cases = {
        {"plain", "1234\nFactory\nCal A\n", true, 1234, "Factory", "Cal A"},
        {"rest of the first line ignored", "  1234 extra words\nFactory\nCal A", true, 1234, "Factory", "Cal A"},
        {"carriage returns", "1234\r\nFactory\r\nCal A\r\n", true, 1234, "Factory", "Cal A"},
        {"empty category", "1234\n\nCal A\n", true, 1234, "", "Cal A"},
        {"largest id", "4294967295\nc\nn", true, 4294967295u, "c", "n"},
        {"id beyond 32 bits", "4294967296\nc\nn", false, 0, "", ""},
        {"no number", "abc\nc\nn", false, 0, "", ""},
        {"negative number", "-5\nc\nn", false, 0, "", ""},
        {"name still missing", "1234\nFactory\n", false, 0, "", ""},
        {"name line empty", "1234\nFactory\n\n", false, 0, "", ""},
        {"only the id", "1234", false, 0, "", ""},
        {"empty", "", false, 0, "", ""},
        {"too large", "1\nc\n" + std::string(JOX::MaxCalibrationPresetFileSize, 'n'), false, 0, "", ""},
    };
    for (const auto& c : cases) {
        // A new object for each case, so fields left by an earlier success cannot satisfy a later
        // row.
        JOX::CalibrationPreset preset;
        EXPECT_EQ(JOX::parseCalibrationPreset(c.text, preset), c.ok) << c.name;
        // Refused rows end here: their 0 and empty texts are never compared with the result.
        if (!c.ok)
            continue;
        EXPECT_EQ(preset.unitId, c.unitId) << c.name;
        EXPECT_EQ(preset.category, c.category) << c.name;
        EXPECT_EQ(preset.name, c.presetName) << c.name;
    }
}

// A single dot inside a name is fine, but two in a row are refused even in the middle, as in
// "x..y". The empty text passes, in line with the reader accepting an empty category.
TEST(CalibrationPresetReader, KeepsNamesInsideThePresetFolder)
{
    for (const char* safe : {"Factory", "Cal A", "a.b", ""})
        EXPECT_TRUE(JOX::isSafePresetPathPart(safe)) << safe;
    for (const char* unsafe : {"../x", "a/b", "a\\b", "..", "x..y"})
        EXPECT_FALSE(JOX::isSafePresetPathPart(unsafe)) << unsafe;
    // The length is given because a view made from the literal alone would end at the null
    // character and test only "a".
    EXPECT_FALSE(JOX::isSafePresetPathPart(std::string_view("a\0b", 3)));
}

// A mono instance whose master drives unit 1234.
class SecondTickTest : public vexo::test::ValuesFixture {
protected:
    void SetUp() override
    {
        start(JOX::PluginType::Mono);
        // Files and sessions in these tests count as this instance's own when they name 1234.
        host->master(0)->unitId = 1234;
        presets = JOX::PathManager::getInstance()->getPath("calibration/presets");
        // Removing the parent folder also takes away the session file beside the presets, so no
        // test starts with a session left by another.
        fs::remove_all(presets.parent_path()); // a fresh session for each test of the process
        fs::create_directories(presets);
    }
    void session(const std::string& content)
    {
        // The temporary stream closes at the end of the statement, so the content is on disk
        // before the next check. Opening it truncates the file, so a second call replaces the
        // session.
        std::ofstream(JOX::PathManager::getInstance()->getPath("calibration/active_calibration.dat")) << content;
    }
    void handOver(const std::string& file, const std::string& text) { std::ofstream(presets / file) << text; }
    /// Moves the clock and runs the check; the presets it loaded.
    Strings check(std::chrono::milliseconds after)
    {
        clock.advance(after);
        host->checkCalibrationPresets();
        Strings loaded;
        // Searching at position 0 only tests for a prefix; other recorded calls are dropped, and
        // tests compare just the loads.
        for (auto& c : calls())
            if (c.rfind("loadPreset", 0) == 0)
                loaded.push_back(c);
        return loaded;
    }

    fs::path presets;
};

TEST_F(SecondTickTest, APresetForTheUnitUnderCalibrationIsLoadedOnce)
{
    session("1234");
    handOver("a.preset", "1234\nFactory\nCal A\n");
    handOver("other.preset", "999\nFactory\nOther\n");
    handOver("b.presets", "1234\nFactory\nWrong extension\n");
    handOver("c.bak", "1234\nFactory\nBackup\n");
    handOver("escape.preset", "1234\n..\nEscape\n");
    handOver("slash.preset", "1234\nFactory\na/b\n");
    // One of the six files qualifies. The others name another unit, have a different extension, or
    // carry a category or name that is refused as a path part.
    EXPECT_EQ(check(6s), (Strings{"loadPreset Factory Cal A"}));
    EXPECT_TRUE(host->isCalibrationActive());
    EXPECT_EQ(host->getCalibrationUnitId(), 1234u);
    EXPECT_FALSE(fs::exists(presets / "a.preset")) << "consumed";
    // Files that were not loaded stay in the folder; only the loaded one is removed.
    for (const char* kept : {"other.preset", "b.presets", "c.bak", "escape.preset", "slash.preset"})
        EXPECT_TRUE(fs::exists(presets / kept)) << kept;
    // Two seconds are more than the scan interval, so the folder is read again and the refused
    // files are refused again.
    EXPECT_TRUE(check(2s).empty()) << "nothing is loaded twice";
}

TEST_F(SecondTickTest, WhileActiveTheFolderIsScannedEverySecond)
{
    session("1234");
    EXPECT_TRUE(check(6s).empty());
    ASSERT_TRUE(host->isCalibrationActive());
    handOver("one.preset", "1234\nUser\nOne\n");
    handOver("two.preset", "1234\nUser\nTwo\n");
    EXPECT_TRUE(check(500ms).empty()) << "not yet due";
    // 500 ms and 600 ms make 1100 ms since the last scan, just over the one second it waits.
    const Strings both = check(600ms);
    // Only the number is checked, because the order in which a directory lists its files is not
    // specified.
    EXPECT_EQ(both.size(), 2u) << "both files in one pass";

    // The session ends: the next due check sees it, and the folder is left
    // alone from then on.
    session("65530");
    handOver("three.preset", "1234\nUser\nThree\n");
    // The session has to be read before the folder: three.preset names this unit and would be
    // loaded if the scan came first.
    EXPECT_TRUE(check(1100ms).empty());
    EXPECT_FALSE(host->isCalibrationActive());
    EXPECT_EQ(host->getCalibrationUnitId(), 0u);
    EXPECT_TRUE(fs::exists(presets / "three.preset"));
}

TEST_F(SecondTickTest, AnInstanceOfAnotherUnitNeverScansAndChecksEveryFiveSeconds)
{
    session("777");
    handOver("x.preset", "777\nUser\nForeign\n");
    // The file matches the session but not this instance's unit, and both have to agree for a
    // load.
    EXPECT_TRUE(check(6s).empty());
    EXPECT_FALSE(host->isCalibrationActive());
    EXPECT_TRUE(fs::exists(presets / "x.preset"));

    // The session moves to this unit: seen only once five seconds passed.
    session("1234");
    handOver("y.preset", "1234\nUser\nMine\n");
    EXPECT_TRUE(check(2s).empty());
    EXPECT_FALSE(host->isCalibrationActive());
    // 2 s and 3.5 s make 5.5 s since the session was last read. The same call that finds the
    // session also scans the folder, with no further second to wait.
    EXPECT_EQ(check(3500ms), (Strings{"loadPreset User Mine"}));
}

TEST_F(SecondTickTest, MissingFilesAreNoSession)
{
    fs::remove_all(presets);
    // SetUp already removed the session file, so here both the session and the folder are absent.
    EXPECT_TRUE(check(6s).empty());
    EXPECT_FALSE(host->isCalibrationActive());
    session("1234");
    EXPECT_TRUE(check(6s).empty()) << "no folder: nothing to load";
    // Being active depends on the session file alone, not on the presets folder.
    EXPECT_TRUE(host->isCalibrationActive());
}

TEST_F(SecondTickTest, TheUndoStateIsRefreshedOnceAfterAnEditorRegistered)
{
    host->_guiReady = true;
    clock.advance(2s);
    EXPECT_TRUE(backend.fire(10));
    EXPECT_EQ(notify.count("notify 1000"), 1u);
    EXPECT_EQ(notify.count("notify 1001"), 1u);
    EXPECT_FALSE(host->_guiReady);
    // The count so far is kept because the test needs only growth, not an exact number.
    const std::size_t presetStates = notify.count("notify 1019");
    EXPECT_GT(presetStates, 0u) << "the preset state goes out every second";

    clock.advance(2s);
    EXPECT_TRUE(backend.fire(10));
    // The counts add up over the whole test, so a 1 here means the second round sent no further
    // refresh, while the preset state below must have grown.
    EXPECT_EQ(notify.count("notify 1000"), 1u) << "only once";
    EXPECT_GT(notify.count("notify 1019"), presetStates);
}

} // namespace
