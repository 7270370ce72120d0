// The engine's table and its file: init and its answers, loading rules,
// save and load round trips, the free lists and the table edits, over the
// in-memory MIDI input.
#include <midi/jox_midi_manager.h>
#include <midi/mapping_line.h>
#include <midi/memory_midi_input.h>

#include <test_support/log_capture.h>
#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using JOX::JOXMidiConfig;
using JOX::JOXMidiManager;
using vexo::test::LogCapture;

// The tests drive a manager over fake inputs and check its table, its log and the file it saves. A
// mapping's key is its status byte and data byte. The status holds the message type in its upper
// four bits and the channel, 0 to 15, in its lower four. These constants are the bare type, not
// yet shifted.
constexpr std::uint8_t CC = JOXMidiManager::CONTROL_CHANGE;
constexpr std::uint8_t PC = JOXMidiManager::PROGRAM_CHANGE;

// Joined without a slash, so dataFolder() has to end in one. It names the same file that the tests
// write as "config/joxsa_midi.config" through writeDataFile.
std::string mappingPath()
{
    return vexo::test::dataFolder() + "config/joxsa_midi.config";
}

// The order of the members matters: they are initialised from top to bottom, and the manager is
// built from inputs. Sharing the pointer lets a test add ports or plan failures after the manager
// exists, as long as it does so before init().
struct Engine {
    std::shared_ptr<JOX::MemoryMidiInputSystem> inputs = std::make_shared<JOX::MemoryMidiInputSystem>();
    JOXMidiManager manager{mappingPath(), inputs};
};

// Uses the engine's own formatter, so expected file text follows the format without spelling it
// out here. The status is packed by hand: channel 1 with CC gives 0xB1. The line has no newline at
// its end; callers add it.
std::string parameterLine(int channel, int data, int element, int parameter, int row)
{
    return JOX::MidiMappingLine::format(JOXMidiConfig::parameter(
        element, static_cast<std::uint8_t>(parameter), static_cast<std::uint16_t>(row),
        static_cast<std::uint8_t>((CC << 4) | channel), static_cast<std::uint8_t>(data)));
}

TEST(MidiEngineInit, WithoutPortsWarnsAndAnswersFalseYetLoadsTheTable)
{
    LogCapture log;
    vexo::test::writeDataFile("config/joxsa_midi.config", parameterLine(0, 7, 12, 3, 0) + "\n");
    Engine e;
    // The false answer is about the ports alone. The mapping for element 12 is in the table all
    // the same, so a caller must not take false to mean that nothing was loaded.
    EXPECT_FALSE(e.manager.init());
    EXPECT_FALSE(e.manager.isInitialized());
    EXPECT_EQ(e.manager.getElementMappings(12).size(), 1u);
    EXPECT_TRUE(e.manager.pollEvents().empty());
    // The number picks the log level: 2 for warnings, 1 for errors.
    EXPECT_EQ(LogCapture::count(log.defaultLines(), 2, "No ports available! Midi mapping won't work."), 1u);
    // The table still edits and saves.
    e.manager.addParameterMapping(1, CC, 8, 12, 4, 1, 0);
    ASSERT_TRUE(e.manager.save());
    EXPECT_EQ(vexo::test::readTextFile(mappingPath()),
              parameterLine(0, 7, 12, 3, 0) + "\n" + parameterLine(1, 8, 12, 4, 1) + "\n");
}

TEST(MidiEngineInit, OpensEveryPortOnceAndRefusesASecondInit)
{
    LogCapture log;
    Engine e;
    e.inputs->addPort();
    e.inputs->addPort();
    e.inputs->addPort();
    ASSERT_TRUE(e.manager.init());
    EXPECT_TRUE(e.manager.isInitialized());
    EXPECT_EQ(e.inputs->openCount(), 3u);
    // The refused call must leave the open ports as they are, so the count stays at three instead
    // of growing to six.
    EXPECT_FALSE(e.manager.init());
    EXPECT_EQ(e.inputs->openCount(), 3u);
    EXPECT_EQ(LogCapture::count(log.defaultLines(), 1, "MIDI engine already initialized!"), 1u);
    e.manager.closePorts();
    EXPECT_EQ(e.inputs->openCount(), 0u);
    EXPECT_TRUE(e.manager.isInitialized()) << "closing the ports keeps the flag";
}

// One way for init() to fail, with the number of ports that must still be open afterwards.
struct InitFailureCase {
    const char* name;
    bool failCount;
    // Counted from 0, so 2 is the third port.
    unsigned failingPort; ///< when not failCount
    std::size_t portsLeftOpen;
};

// Ports are opened in order and the first failure ends init(). With port 2 failing, ports 0 and 1
// are already open and stay so, which gives 2; a failure while counting or at port 0 leaves none.
const InitFailureCase initFailures[] = {
    {"CountingPorts", true, 0, 0},
    {"OpeningTheFirstPort", false, 0, 0},
    {"OpeningTheThirdPort", false, 2, 2},
};

class MidiEngineInitFailure : public ::testing::TestWithParam<InitFailureCase> {};

TEST_P(MidiEngineInitFailure, AnswersFalseAndKeepsThePortsOpenedBefore)
{
    const InitFailureCase& c = GetParam();
    LogCapture log;
    Engine e;
    // Three ports, so that a failure at index 2 still has two successful openings before it.
    for (int i = 0; i < 3; ++i)
        e.inputs->addPort();
    if (c.failCount)
        e.inputs->failNextCount("no sequencer");
    else
        e.inputs->failNextOpen(c.failingPort, "no sequencer");
    EXPECT_FALSE(e.manager.init());
    EXPECT_FALSE(e.manager.isInitialized());
    // The manager's own count and that of the input system must agree; a port known to just one of
    // them would show here.
    EXPECT_EQ(e.manager.openPortCount(), c.portsLeftOpen);
    EXPECT_EQ(e.inputs->openCount(), c.portsLeftOpen);
    // The text given to the planned failure comes back in the log, so the failure is caught inside
    // init() and does not reach the caller.
    EXPECT_EQ(LogCapture::count(log.defaultLines(), 1, "Exception: no sequencer"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Steps, MidiEngineInitFailure, ::testing::ValuesIn(initFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MidiEngineFile, MissingFileIsNoErrorAndSaveLoadGivesTheSameTable)
{
    LogCapture log;
    std::vector<JOXMidiConfig> written;
    {
        // The inner block ends this engine before the next one is built, so the second table can
        // come only from the file.
        Engine e;
        // False because there are no ports, not because the file is missing.
        EXPECT_FALSE(e.manager.init());
        e.manager.addParameterMapping(0, CC, 7, 12, 3, 0, 0);
        // Values near the upper ends: the last channel, the highest data byte and an element ID
        // one below the largest 32-bit value. A narrower or signed conversion on the way through
        // the file would change them.
        e.manager.addParameterMapping(15, CC, 127, 4294967294u, 254, 1, 0);
        // The path contains blanks and an equals sign, which is also what parts a key from its
        // value in the file. Loading must keep the text after that sign as part of the path.
        e.manager.addWorkspaceMapping(3, PC, 119, "/home/u/Live = loud.joxp", 0);
        e.manager.addWorkspaceMapping(0, PC, 0, "/home/u/b.joxp", 1);
        ASSERT_TRUE(e.manager.save());
        // Copied while the engine still lives, for comparison with the table loaded below.
        written = e.manager.allMappings();
    }
    EXPECT_EQ(LogCapture::count(log.defaultLines(), 1, ""), 0u) << "no error for a missing file";
    Engine again;
    EXPECT_FALSE(again.manager.init());
    const auto loaded = again.manager.allMappings();
    ASSERT_EQ(loaded.size(), 4u);
    EXPECT_EQ(loaded, written);
    EXPECT_EQ(again.manager.getWorkspaceMappings().at(0).getPresetPath(), "/home/u/Live = loud.joxp");
    EXPECT_EQ(LogCapture::count(log.defaultLines(), 1, ""), 0u) << "written lines load without an error";
}

TEST(MidiEngineFile, LoadSkipsEmptyLinesReadsCrLfAndDropsInvalidLines)
{
    LogCapture log;
    const std::string invalid =
        "CHANNEL=0|,|MSG_TYPE=12|,|DATA_TYPE=5|,|CONFIG_TYPE=0|,|GUI_INDEX=1|,|WORKSPACE_PATH=";
    // The blank lines are not counted, which leaves three: a mapping, the invalid line and a
    // second mapping. Both mappings have channel 0 and data 7, hence the same key, so element 13
    // replaces element 12 and one entry remains.
    vexo::test::writeDataFile("config/joxsa_midi.config", "\r\n" + parameterLine(0, 7, 12, 3, 0) + "\r\n\n" + invalid +
                                                             "\r\n" + parameterLine(0, 7, 13, 4, 2) + "\r\n");
    Engine e;
    e.manager.init();
    const auto all = e.manager.allMappings();
    ASSERT_EQ(all.size(), 1u) << "the later line of the same key wins";
    EXPECT_EQ(all[0].getElementId(), 13u);
    EXPECT_EQ(all[0].getParameterId(), 4u);
    const auto lines = log.defaultLines();
    // The line that was replaced is not reported as ignored; the count of 1 is the invalid line
    // alone.
    EXPECT_EQ(LogCapture::count(lines, 1, "is damaged: 1 of 3 lines were ignored, and 0 more"), 1u);
    EXPECT_EQ(LogCapture::count(lines, 1, ""), 1u) << "one line tells of the damage";
}

// However many lines are bad, the log must gain a single error for the file. The second round has
// 30000 of them, enough to flood the log if lines were reported one by one.
TEST(MidiEngineFile, ADamagedFileOfAnySizeIsToldInOneLineNamingItAndItsIgnoredLines)
{
    struct Case {
        const char* name;
        std::size_t garbage;     ///< lines that are no mapping
        std::size_t badFields;   ///< mappings with fields that are no KEY=VALUE
    };
    LogCapture log;
    // The log capture spans both rounds, so its totals grow: one error after the first file, two
    // after the second.
    std::size_t told = 0;
    for (const Case& c : {Case{"a few", 2, 1}, Case{"thousands", 30000, 5}}) {
        std::string file;
        for (std::size_t i = 0; i < c.garbage; ++i)
            file += "\x7f\x01 garbage " + std::to_string(i) + "\n";
        // The outer fields "junk" and "more" have no equals sign, yet the mapping between them
        // still loads. These lines all use channel 0 and data 7, so each replaces the one before
        // and just the last survives.
        for (std::size_t i = 0; i < c.badFields; ++i)
            file += "junk|,|" + parameterLine(0, 7, static_cast<std::uint32_t>(20 + i), 3, 0) + "|,|more\n";
        // Data 8 gives this whole line a key of its own, which makes two mappings in the end.
        file += parameterLine(0, 8, 12, 3, 0) + "\n";
        vexo::test::writeDataFile("config/joxsa_midi.config", file);
        Engine e;
        e.manager.init();
        EXPECT_EQ(e.manager.allMappings().size(), 2u) << c.name << ": the last bad-field line and the whole one";
        ++told;
        const auto lines = log.defaultLines();
        EXPECT_EQ(LogCapture::count(lines, 1, ""), told) << c.name << ": one line per damaged file read";
        // The total is garbage, bad-field lines and the one whole line. The first round gives "2
        // of 4 lines were ignored, and 1 more", the second "30000 of 30006 lines were ignored, and
        // 5 more".
        const std::string counts = std::to_string(c.garbage) + " of " + std::to_string(c.garbage + c.badFields + 1) +
                                   " lines were ignored, and " + std::to_string(c.badFields) + " more";
        EXPECT_EQ(LogCapture::count(lines, 1, counts), 1u) << c.name << ": " << counts;
        // Both rounds use the same path, so this count grows with the rounds too, whereas the text
        // with the numbers above differs between them and is found once.
        EXPECT_EQ(LogCapture::count(lines, 1, e.manager.filePath()), told) << c.name << ": the file is named";
    }
}

TEST(MidiEngineFile, LoadAddsToTheTableWithoutClearingIt)
{
    vexo::test::writeDataFile("config/joxsa_midi.config", parameterLine(0, 7, 12, 3, 0) + "\n");
    Engine e;
    // Added before init() reads the file. Its key, channel 1 and data 1, differs from the file's
    // channel 0 and data 7, so both must be there afterwards.
    e.manager.addParameterMapping(1, CC, 1, 20, 1, 0, 0);
    e.manager.init();
    EXPECT_EQ(e.manager.allMappings().size(), 2u);
}

TEST(MidiEngineFile, UnreadableFileWarnsAndLoadsNothing)
{
    LogCapture log;
    // This also creates the config folder above it, so the folder in the file's place is the only
    // obstacle.
    std::filesystem::create_directories(mappingPath()); // a folder where the file should be
    Engine e;
    e.manager.init();
    EXPECT_TRUE(e.manager.allMappings().empty());
    EXPECT_EQ(LogCapture::count(log.defaultLines(), 2, "Can't open midi config file: " + mappingPath()), 1u);
}

// A target that save() cannot write, reached either by a missing parent folder or by a folder that
// has the file's name.
struct SaveFailureCase {
    const char* name;
    std::string path; ///< below the data folder
    bool makeFolderThere;
};

// The first case also fixes that save() does not create parent folders: whoever calls it has to
// make them beforehand.
const SaveFailureCase saveFailures[] = {
    {"MissingFolder", "no/such/folder/joxsa_midi.config", false},
    {"FolderInTheWay", "config/joxsa_midi.config", true},
};

class MidiEngineSaveFailure : public ::testing::TestWithParam<SaveFailureCase> {};

TEST_P(MidiEngineSaveFailure, AnswersFalseAndLogsThePath)
{
    const SaveFailureCase& c = GetParam();
    LogCapture log;
    const std::string path = vexo::test::dataFolder() + c.path;
    if (c.makeFolderThere)
        std::filesystem::create_directories(path);
    // Built directly, since Engine always uses mappingPath().
    JOXMidiManager manager(path, std::make_shared<JOX::MemoryMidiInputSystem>());
    manager.addParameterMapping(0, CC, 7, 12, 3, 0, 0);
    EXPECT_FALSE(manager.save());
    EXPECT_EQ(LogCapture::count(log.defaultLines(), 1, path), 1u);
}

INSTANTIATE_TEST_SUITE_P(Targets, MidiEngineSaveFailure, ::testing::ValuesIn(saveFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MidiEngineFile, SaveReplacesTheWholeFile)
{
    // Much longer than the one line saved below, so any remainder of the old content would show up
    // in the comparison.
    vexo::test::writeDataFile("config/joxsa_midi.config", std::string(4000, 'x') + "\n");
    // Without init() the old file is not read; what is saved comes from the table alone.
    JOXMidiManager manager(mappingPath(), std::make_shared<JOX::MemoryMidiInputSystem>());
    manager.addParameterMapping(0, CC, 7, 12, 3, 0, 0);
    ASSERT_TRUE(manager.save());
    EXPECT_EQ(vexo::test::readTextFile(mappingPath()), parameterLine(0, 7, 12, 3, 0) + "\n");
}

// ---- table edits -----------------------------------------------------------

TEST(MidiEngineTable, AddChecksRangesAndReplacesTheKey)
{
    Engine e;
    // Channel and message type must each fit in four bits, so 16 is the first value refused. The
    // calls give no answer; the untouched table is the only sign.
    e.manager.addParameterMapping(16, CC, 1, 5, 1, 0, 0);
    e.manager.addParameterMapping(0, 16, 1, 5, 1, 0, 0);
    e.manager.addWorkspaceMapping(16, PC, 1, "/a", 0);
    EXPECT_TRUE(e.manager.allMappings().empty());
    e.manager.addParameterMapping(2, CC, 1, 5, 1, 0, 7);
    // The kind of mapping is not part of the key. Status 0xB2, from type 11 and channel 2, with
    // data 1 is already taken by the parameter mapping, so this workspace mapping replaces it
    // whole, row position 7 becoming 3.
    e.manager.addWorkspaceMapping(2, CC, 1, "/a", 3);
    const auto all = e.manager.allMappings();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].getConfigType(), 2u);
    // 11 shifted left by four is 0xB0, and channel 2 makes it 0xB2.
    EXPECT_EQ(all[0].getStatus(), 0xB2);
    EXPECT_EQ(all[0].getGuiIndex(), 3);
}

TEST(MidiEngineTable, RemoveOperationsEraseOnlyTheirTarget)
{
    Engine e;
    // Each mapping gets its own row position, so the positions left over tell which mapping was
    // removed.
    e.manager.addParameterMapping(0, CC, 5, 9, 1, 0, 0);
    e.manager.addParameterMapping(1, CC, 5, 9, 1, 1, 0);
    e.manager.addParameterMapping(1, CC, 6, 9, 1, 2, 0);
    e.manager.addParameterMapping(1, CC, 7, 9, 2, 3, 0);
    // By data byte: the lowest status with that data, element and parameter.
    e.manager.removeParameterMapping(5, 9, 1);
    auto rows = e.manager.getElementMappings(9);
    // Data 5 with parameter 1 is mapped on channels 0 and 1; channel 0 has the lower status and
    // goes. Row 1 keeps its position: the engine does not close the gap, which is left to its
    // caller.
    EXPECT_EQ(rows.count(0), 0u);
    EXPECT_EQ(rows.count(1), 1u);
    // Within a channel: the first in data order.
    e.manager.removeParameterMappingInChannel(1, CC, 9, 1);
    rows = e.manager.getElementMappings(9);
    // On channel 1, data 5 and data 6 both map parameter 1. Data 5 comes first, so row 1 goes and
    // row 2 stays.
    EXPECT_EQ(rows.count(1), 0u);
    EXPECT_EQ(rows.count(2), 1u);
    e.manager.removeParameterMappingInChannel(9, CC, 9, 1); // a status without mappings
    e.manager.removeMapping(16, CC, 7);                     // out of range
    EXPECT_EQ(e.manager.allMappings().size(), 2u);
    // Removes by the exact key, whatever the element or parameter.
    e.manager.removeMapping(1, CC, 7);
    EXPECT_EQ(e.manager.allMappings().size(), 1u);
}

TEST(MidiEngineTable, RowPositionsAndElementIds)
{
    Engine e;
    // Three mappings share row position 4 on purpose. The answer is a map keyed by that position,
    // so it can show one of them, although the table holds all three.
    e.manager.addParameterMapping(0, CC, 5, 9, 1, 4, 0);
    e.manager.addParameterMapping(0, CC, 6, 9, 2, 4, 0);
    e.manager.addParameterMapping(1, CC, 1, 9, 3, 4, 0);
    // Same row position: the higher status wins, then the higher data byte.
    auto rows = e.manager.getElementMappings(9);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.at(4).getParameterId(), 3);
    // Giving the hidden mappings positions of their own brings them back into view. The one left
    // at 4 is parameter 1, which was never moved.
    e.manager.setGuiIndex(1, CC, 1, 0);
    e.manager.setGuiIndex(0, CC, 6, 1);
    e.manager.setGuiIndex(0, CC, 99, 2); // no mapping there: nothing
    rows = e.manager.getElementMappings(9);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.at(0).getParameterId(), 3);
    EXPECT_EQ(rows.at(1).getParameterId(), 2);
    EXPECT_EQ(rows.at(4).getParameterId(), 1);

    // An element ID without mappings changes nothing; the next call moves all three mappings of
    // element 9 at once.
    e.manager.changeElementId(77, 78);
    EXPECT_EQ(e.manager.getElementMappings(9).size(), 3u);
    e.manager.changeElementId(9, 10);
    EXPECT_TRUE(e.manager.getElementMappings(9).empty());
    EXPECT_EQ(e.manager.getElementMappings(10).size(), 3u);
}

// ---- free lists ------------------------------------------------------------

void fill(JOXMidiManager& manager, std::uint8_t msgType, std::uint8_t channel, unsigned count)
{
    // Takes the data values 0 to count - 1 on one channel. Path and row position are the same
    // throughout, as the free lists depend on status and data alone.
    for (unsigned data = 0; data < count; ++data)
        manager.addWorkspaceMapping(channel, msgType, static_cast<std::uint8_t>(data), "/s", 0);
}

TEST(MidiEngineFree, MidiDataLeavesOutTakenValuesButOffersTheCurrentOne)
{
    Engine e;
    for (std::uint8_t data : {0, 1, 2})
        e.manager.addParameterMapping(0, CC, data, 9, data, data, 0);
    // The last argument is the value the row has now, which stays on offer though it is taken. Of
    // 128 values three are taken and 1 is given back, so 126 remain: 1, 3, 4 and on to 127.
    const auto values = e.manager.getFreeMidiData(0, CC, 1);
    ASSERT_EQ(values.size(), 126u);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 3);
    EXPECT_EQ(values.back(), 127);
    // 255 is no data value, so it adds nothing to the list.
    EXPECT_EQ(e.manager.getFreeMidiData(5, CC, 255).size(), 128u);
    // Program change offers 120 values here, 0 to 119, against 128 for control change.
    const auto programs = e.manager.getFreeMidiData(5, PC, 255);
    ASSERT_EQ(programs.size(), 120u);
    EXPECT_EQ(programs.back(), 119);
}

TEST(MidiEngineFree, ChannelsWithoutAFreeValueAreLeftOutUnlessCurrent)
{
    Engine e;
    // One short of full: value 119 is still free, which is enough to keep channel 0 in the list.
    fill(e.manager, PC, 0, 119);
    fill(e.manager, PC, 1, 120);
    fill(e.manager, CC, 2, 120); // control change has 128 values: still free
    auto channels = e.manager.getFreeChannels(PC, 0);
    // Of 16 channels just channel 1 is full, so the list runs 0, 2, 3 and on to 15.
    ASSERT_EQ(channels.size(), 15u);
    EXPECT_EQ(channels[0], 0);
    EXPECT_EQ(channels[1], 2);
    // With channel 1 as the current one it is offered although full, so a row can still show its
    // own channel.
    channels = e.manager.getFreeChannels(PC, 1);
    EXPECT_EQ(channels.size(), 16u);
    EXPECT_EQ(e.manager.getFreeChannels(CC, 0).size(), 16u);
}

TEST(MidiEngineFree, FindFreeSlotTakesTheFirstGapAndFailsWhenAllIsTaken)
{
    Engine e;
    // Start values that no slot can have, so the zeros below must have been written by the call.
    std::uint8_t channel = 99;
    std::uint8_t data = 99;
    ASSERT_TRUE(e.manager.findFreeSlot(PC, channel, data));
    EXPECT_EQ(channel, 0);
    EXPECT_EQ(data, 0);
    fill(e.manager, PC, 0, 120);
    e.manager.addWorkspaceMapping(1, PC, 0, "/s", 0);
    e.manager.addWorkspaceMapping(1, PC, 2, "/s", 0);
    // Channel 0 is full and channel 1 has 0 and 2 taken. The search goes through the channels in
    // order and fills gaps, so it finds channel 1, data 1.
    ASSERT_TRUE(e.manager.findFreeSlot(PC, channel, data));
    EXPECT_EQ(channel, 1);
    EXPECT_EQ(data, 1);
    for (std::uint8_t c = 1; c < 16; ++c)
        fill(e.manager, PC, c, 120);
    // On failure both outputs must keep what the caller had in them.
    channel = 42;
    data = 43;
    EXPECT_FALSE(e.manager.findFreeSlot(PC, channel, data));
    EXPECT_EQ(channel, 42);
    EXPECT_EQ(data, 43);
    // Control change messages have statuses of their own, all free here.
    ASSERT_TRUE(e.manager.findFreeSlot(CC, channel, data));
    EXPECT_EQ(channel, 0);
    EXPECT_EQ(data, 0);
}

} // namespace
