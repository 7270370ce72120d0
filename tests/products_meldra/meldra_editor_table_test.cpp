// The product's editor as a DAW user meets it: the real library's editor
// in the test host, every control of the sixteen strips and the master
// section driven through the window's input, with the host parameter it
// moves and the texts the host and the editor show at a few values; a
// double-click on every knob, and the panel at its default size and at
// twice that.
#include <products_meldra/meldra_classes.h>

#include <test_support_editor/editor_table.h>

#include <vst3/kit/fuid.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using vexo::test::editor::ControlRow;
using vexo::test::editor::TextAt;

std::vector<Steinberg::int8> processorClassId()
{
    Steinberg::FUID id;
    (void)id.fromString(JOX::getProcessorClassId().c_str());
    return std::vector<Steinberg::int8>(id.data(), id.data() + 16);
}

/// One control as every strip has it: its name, its row in the product's
/// table (none: no host parameter) and its texts.
struct StripControl {
    const char* name;
    std::optional<std::uint32_t> row;
    std::vector<TextAt> texts;
};

/// Every control of the panel by its name and strip: the host parameter of
/// its row on that channel (the master section's on the first).
const std::vector<ControlRow>& panelRows()
{
    const std::vector<TextAt> offOn{{0, "Off", ""}, {1, "On", ""}};
    const std::vector<TextAt> output{{0, "-15.00", ""}, {0.5, "0.00", ""}, {1, "15.00", ""}};
    const std::vector<StripControl> strip{
        {"Level", 9, {{0, "MUTE", ""}, {50.0 / 65.0, "0.00", ""}, {1, "15.00", ""}}},
        {"Trim", 14, {{0, "-10.00", ""}, {2.0 / 3.0, "0.00", ""}, {1, "5.00", ""}}},
        {"THD", 10, {{0, "0", ""}, {0.37, "37", ""}, {1, "100", ""}}},
        {"THD On", 19, offOn},
        {"Solo", 11, offOn},
        {"Mute", 12, offOn},
        {"Safe", 16, offOn},
        {"Post", 17, {{0, "Pre", ""}, {1, "Post", ""}}},
        {"Mode", 13, {{0, "Mono", ""}, {0.5, "Dual", ""}, {1, "Stereo", ""}}},
        // Not a host parameter: the editor alone sets it.
        {"Group", std::nullopt, {}},
        // Each name one position, on the unit as in the host; the last
        // position has no name in the host.
        {"Balance", 18, {{0, "Auto", ""}, {0.25, "L", ""}, {0.5, "R", ""}, {0.75, "C", ""}, {1, "", "Off"}}},
    };
    const std::vector<StripControl> master{
        {"Width", 0, {{0, "0", ""}, {1, "100", ""}}},
        {"Width Bypass", 1, offOn},
        {"Output", 2, output},
        {"Iron Output", 3, output},
        {"Iron Pad", 4, {{0, "0 dB", ""}, {0.2, "3 dB", ""}, {1, "15 dB", ""}}},
        {"Iron", 5, offOn},
        {"Insert 1", 6, offOn},
        {"Insert 2", 7, offOn},
        {"Insert Order", 8, {{0, "1-2", ""}, {1, "2-1", ""}}},
    };
    static const std::vector<ControlRow> rows = [&] {
        std::vector<ControlRow> all;
        for (std::uint32_t c = 0; c < 16; ++c)
            for (const StripControl& s : strip)
                all.push_back({s.name, c, s.row ? std::optional<vexo::test::editor::ParamID>(c * 2000 + *s.row)
                                                : std::nullopt,
                               s.texts});
        for (const StripControl& m : master)
            all.push_back({m.name, 0, *m.row, m.texts});
        return all;
    }();
    return rows;
}

class MeldraEditorTable : public vexo::test::editor::ProductEditor {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(openEditor(VEXO_TEST_MELDRA_VST2_BUNDLE, processorClassId())); }
};

TEST_F(MeldraEditorTable, EveryControlMovesItsOwnParameterAndTheHostShowsWhatTheEditorShows)
{
    std::vector<std::string> listed;
    for (const ControlRow& row : panelRows())
        listed.push_back(nameOf(row));
    std::sort(listed.begin(), listed.end());
    ASSERT_EQ(controlsShown(), listed) << "the table names every control of the panel, once";
    for (const ControlRow& row : panelRows()) {
        ASSERT_NO_FATAL_FAILURE(checkMoves(row));
        if (row.id) {
            ASSERT_NO_FATAL_FAILURE(checkTexts(row));
        }
    }
}

TEST_F(MeldraEditorTable, ADoubleClickBringsEveryKnobBackToItsDefault)
{
    for (const ControlRow& row : panelRows()) {
        if (item(row).kind == "knob") {
            ASSERT_NO_FATAL_FAILURE(checkDoubleClickDefault(row));
        }
    }
}

TEST_F(MeldraEditorTable, EveryTextAndControlHasItsRoomAtTheDefaultSizeAndAtTwiceIt)
{
    ASSERT_NO_FATAL_FAILURE(checkLegible(1247, 684));
    window->properties().invoke("scale-requested", {2.0f});
    ASSERT_TRUE(pump([&] { return window->drawnItems().front().width >= 2 * 1247 - 2; }));
    ASSERT_NO_FATAL_FAILURE(checkLegible(2494, 1368));
}

} // namespace
