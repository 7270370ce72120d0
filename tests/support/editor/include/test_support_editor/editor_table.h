#pragma once
// A product's editor as a user and a host meet it: the real library's
// editor opened by the project's test host in an X parent on the test's
// server, each control driven through the window's own input (drags,
// clicks, double-clicks), with what the host sees of it: which parameter
// moved, to which value, and the texts the host and the editor show.

#include <frame_view/app_view.h>

#include <test_support/log_capture.h>
#include <test_support_vst3/plug_frame.h>
#include <test_support_vst3/test_host.h>

#include <gtest/gtest.h>

#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vexo::test {
class XInput;
class XParent;
} // namespace vexo::test

namespace vexo::test::editor {

using Steinberg::Vst::ParamID;

/// A normalized value, the text the host shows for it, and the one the
/// editor shows (empty: the host's).
struct TextAt {
    double normalized;
    std::string host;
    std::string editor;
};

/// One control of a product's panel as the user finds it, by its name on
/// its channel's strip (0 for a panel of one channel), the host parameter
/// it moves (none: it reaches no host parameter) and its texts at a few
/// values.
struct ControlRow {
    std::string name;
    std::uint32_t channel;
    std::optional<ParamID> id;
    std::vector<TextAt> texts;
};

/// The channel of an item's property ("control.3.22" is on channel 3).
std::uint32_t channelOf(const PanelItemInfo& item);

/// The host's side of one gesture: the values its parameters were edited
/// to, the last one of each, and whether every edit had its begin and end.
struct Gesture {
    std::map<ParamID, double> values;
    bool bracketed = true;
};

class ProductEditor : public ::testing::Test {
protected:
    ProductEditor();
    ~ProductEditor() override;
    /// Loads `bundle`, creates the class and opens its editor in a parent;
    /// done once every control shows its value.
    void openEditor(const std::string& bundle, const std::vector<Steinberg::int8>& classId);
    void TearDown() override;

    /// Runs the host's loop until `done` holds (generous deadline).
    bool pump(const std::function<bool()>& done);
    /// The item the row names.
    PanelItemInfo item(const ControlRow& row);
    /// Every control the panel shows, as the rows name them ("Level 3").
    std::vector<std::string> controlsShown();
    static std::string nameOf(const ControlRow& row);
    std::string hostText(ParamID id, double normalized);
    Steinberg::Vst::ParameterInfo hostInfo(ParamID id);

    /// Drives the control as a user does (a drag up on a knob, a click on a
    /// switch, a click on every option of a selector) and checks that only
    /// the row's parameter moves, each option to the value the host itself
    /// gives the option's name, the editor then showing what the host does.
    void checkMoves(const ControlRow& row);
    /// The host sets each of the row's values: the host's text and the
    /// editor's are the row's.
    void checkTexts(const ControlRow& row);
    /// A knob taken away from its default comes back to the host's
    /// default on a double-click.
    void checkDoubleClickDefault(const ControlRow& row);
    /// The editor opened at `width` x `height`; every item lies inside it,
    /// on no other, and fits.
    void checkLegible(int width, int height);

    LogCapture log;
    std::unique_ptr<vst3::Vst3Module> module;
    std::unique_ptr<vst3::PluginInstance> instance;
    std::unique_ptr<XParent> parent;
    std::unique_ptr<XInput> input;
    vst3::TestPlugFrame* frame = nullptr;
    Steinberg::IPlugView* view = nullptr;
    std::shared_ptr<AppView> window;

private:
    /// Runs `act`, waits for `edits` complete host edits and answers the
    /// edits the host received.
    Gesture gesture(const std::function<void()>& act, std::size_t edits);
    /// The edits of offered parameters the host received since the last
    /// gesture began.
    Gesture received();
    void click(int x, int y);
    /// The editor's text for `normalized`: the row's where it differs from
    /// the host's.
    std::string editorText(const ControlRow& row, double normalized);
    /// The option the item shows, as its index.
    std::size_t choiceShown(const ControlRow& row);
    void checkKnobMoves(const ControlRow& row, const PanelItemInfo& knob);
    void checkOptionMoves(const ControlRow& row, const PanelItemInfo& control);
    void pickChoice(const ControlRow& row, const PanelBox& box, const std::string& expected);
    void checkOptionPicked(const ControlRow& row, const Gesture& picked);
    /// Whether the host has a parameter of this id.
    bool offered(ParamID id);
    unsigned long clock_ = 1000;
    std::set<ParamID> offered_;
};

} // namespace vexo::test::editor
