// The product's editor as a DAW user meets it: the real library's editor
// in the test host, every control driven through the window's input, with
// the host parameter it moves and the texts the host and the editor show at
// a few values; a double-click on every knob, and the panel at its
// standard size and at twice that.
#include "bundle_fixtures.h"

#include <test_support_editor/editor_table.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using vexo::test::editor::ControlRow;
namespace crestor = vexo::test::crestor;

/// Every control of the panel by its name: the parameter it belongs to and
/// what the host shows (the editor too, where it says nothing else).
const std::vector<ControlRow>& panelRows()
{
    const std::vector<vexo::test::editor::TextAt> offOn{{0, "Off", ""}, {1, "On", ""}};
    const std::vector<vexo::test::editor::TextAt> trim{{0, "-15.00", ""}, {0.5, "0.00", ""}, {1, "15.00", ""}};
    const std::vector<vexo::test::editor::TextAt> percent{{0, "0", ""}, {0.37, "37", ""}, {1, "100", ""}};
    const std::vector<vexo::test::editor::TextAt> fromOne{{0, "1", ""}, {1, "100", ""}};
    static const std::vector<ControlRow> rows{
        {"Input Trim", 0, 1, trim},
        // The high-pass filters on their logarithmic steps, the first one
        // off ("OFF" in the editor).
        {"Input HPF Freq", 0, 3,
         {{0, "0", "OFF"}, {1.0 / 41, "12", ""}, {20.0 / 41, "45", ""}, {40.0 / 41, "186", ""}, {1, "200", ""}}},
        {"Input HPF on/off", 0, 4, offOn},
        {"Input Insert", 0, 2, offOn},
        {"EQ LF Gain", 0, 5, trim},
        {"EQ LF Freq", 0, 6, {{0, "33 Hz", ""}, {3.0 / 7, "150 Hz", ""}, {1, "500 Hz", ""}}},
        {"EQ LF on/off", 0, 7, offOn},
        {"EQ HF Gain", 0, 8, trim},
        {"EQ HF Freq", 0, 9, {{0, "1800 Hz", ""}, {1, "28000 Hz", ""}}},
        {"EQ HF on/off", 0, 10, offOn},
        {"EQ on/off", 0, 11, offOn},
        {"EQ-Comp Order", 0, 31, {{0, "EQ->Comp", ""}, {1, "Comp->EQ", ""}}},
        {"Comp Threshold", 0, 12, {{0, "-20.0", ""}, {0.5, "0.0", ""}, {1, "20.0", ""}}},
        {"Comp Mix", 0, 13, percent},
        {"Comp Make Up", 0, 14, {{0, "0.00", ""}, {0.2, "4.00", ""}, {1, "20.00", ""}}},
        {"Comp Ratio High", 0, 15, {{0, "Low", ""}, {1, "High", ""}}},
        {"Comp Attack Slow", 0, 18, {{0, "Slow", ""}, {1, "Fast", ""}}},
        {"Comp Release", 0, 17, {{0, "Slow", ""}, {1.0 / 3, "Mid", ""}, {1, "Auto", ""}}},
        {"Comp SC Filter", 0, 16, {{0, "Off", ""}, {1, "150 Hz", ""}}},
        {"Comp on/off", 0, 19, offOn},
        {"Saturation Drive", 0, 21, fromOne},
        {"Saturation Mix", 0, 20, percent},
        {"Saturation on/off", 0, 22, offOn},
        {"Clip", 0, 23, fromOne},
        {"Clipper on/off", 0, 24, offOn},
        {"Width Level", 0, 26, percent},
        {"Width HPF Freq", 0, 25, {{0, "0", "OFF"}, {1.0 / 50, "50", ""}, {25.0 / 50, "217", ""}, {1, "1000", ""}}},
        {"Width on/off", 0, 27, offOn},
        {"Output Trim", 0, 28, trim},
        {"Output Insert", 0, 29, offOn},
        {"Output Insert MS", 0, 30, offOn},
        {"Bypass", 0, 0, offOn},
    };
    return rows;
}

class CrestorEditorTable : public vexo::test::editor::ProductEditor {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(openEditor(crestor::kVst2Bundle, crestor::processorClass())); }
};

TEST_F(CrestorEditorTable, EveryControlMovesItsOwnParameterAndTheHostShowsWhatTheEditorShows)
{
    std::vector<std::string> listed;
    for (const ControlRow& row : panelRows())
        listed.push_back(nameOf(row));
    std::sort(listed.begin(), listed.end());
    ASSERT_EQ(controlsShown(), listed) << "the table names every control of the panel, once";
    for (const ControlRow& row : panelRows()) {
        ASSERT_NO_FATAL_FAILURE(checkMoves(row));
        ASSERT_NO_FATAL_FAILURE(checkTexts(row));
    }
}

TEST_F(CrestorEditorTable, ADoubleClickBringsEveryKnobBackToItsDefault)
{
    for (const ControlRow& row : panelRows()) {
        const std::string kind = item(row).kind;
        if (kind == "knob" || kind == "stepped") {
            ASSERT_NO_FATAL_FAILURE(checkDoubleClickDefault(row));
        }
    }
}

TEST_F(CrestorEditorTable, EveryTextAndControlHasItsRoomAtTheStandardSizeAndAtTwiceIt)
{
    ASSERT_NO_FATAL_FAILURE(checkLegible(1306, 740));
    window->properties().invoke("scale-requested", {2.0f});
    ASSERT_TRUE(pump([&] { return window->drawnItems().front().width >= 2 * 1306 - 2; }));
    ASSERT_NO_FATAL_FAILURE(checkLegible(2612, 1480));
}

} // namespace
