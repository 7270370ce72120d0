// The controller page in VexoManager's frame, end to end: the real
// controller window of libvxm_view.so embedded through the window bridge,
// the settings in this test's own data folder, MIDI ports of this process's
// own JACK server. The user's input goes in through the window's callbacks
// as its markup raises them; the outside controller server is played by the
// test through the user configuration.
#include "program_frame.h"

#include <views_vxm_view/controller_view.h>
#include <views_vxm_view/starter_view.h>

#include <bridge/controller_bridge.h>
#include <bridge/hui_keys.h>
#include <bridge/starter_bridge.h>
#include <bridge/ui_loop_timers.h>

#include <core/file/config_reader.h>
#include <core/file/path_manager.h>

#include <test_support_jack/jack_midi.h>
#include <test_support_wx/wx_testing.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace vexo::test {
namespace {

using namespace std::chrono_literals;

std::string slotPath() { return JOX::PathManager::getInstance()->getPath("config/joxsa_hui.config"); }

std::string slotFileText()
{
    std::ifstream file(slotPath(), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class ControllerInFrame : public ::testing::Test {
protected:
    void TearDown() override { destroyProgramFrame(frame_); }

    /// Opens the controller page from the start page's card, as a click on
    /// it does, and gives the controller view once it is on screen.
    ControllerView* openControllerPage()
    {
        frame_ = makeProgramFrame(JOX::Flavour::Manager);
        if (frame_ == nullptr)
            return nullptr;
        JOX::SlintStarterHost* starter = frame_->starterHost();
        if (!pumpUntil([&] { return starter->isAttached(); }, 30s)) {
            ADD_FAILURE() << "the start page never attached its window";
            return nullptr;
        }
        auto* starterView = dynamic_cast<StarterView*>(starter->holder().window().get());
        if (starterView == nullptr) {
            ADD_FAILURE() << "the start page holds no starter view of libvxm_view.so";
            return nullptr;
        }
        starterView->root()->invoke_card_clicked("hui");
        JOX::SlintControllerHost* host = frame_->controllerHost();
        if (!pumpUntil([&] { return host->isAttached() && frame_->controllerContainer()->IsShown(); }, 30s)) {
            ADD_FAILURE() << "the HUI card did not open the controller page";
            return nullptr;
        }
        auto* view = dynamic_cast<ControllerView*>(host->holder().window().get());
        if (view == nullptr)
            ADD_FAILURE() << "the controller page holds no controller view of libvxm_view.so";
        return view;
    }

    /// The window's own value of a root property, once `accept` takes it.
    template <typename Accept>
    bool windowShows(ControllerView& view, const char* name, Accept accept)
    {
        return pumpUntil([&] { return accept(view.root()->fetch(name)); }, 20s);
    }

    bool windowShows(ControllerView& view, const char* name, const slint::Json& expected)
    {
        return windowShows(view, name, [&](const slint::Json& value) { return value.dump() == expected.dump(); });
    }

    std::unique_ptr<JOX::UiLoopTimers> timers_ = std::make_unique<JOX::UiLoopTimers>();
    JOX::JOXSA* frame_ = nullptr;
};

/// The offered MIDI input that names `port`, or "" when none does.
std::string offeredPort(const slint::Json& offered, const std::string& port)
{
    if (!offered.isArray())
        return {};
    for (const slint::Json& name : offered.asArray())
        if (name.isString() && name.asString().find(port) != std::string::npos)
            return name.asString();
    return {};
}

TEST_F(ControllerInFrame, AJackPortPickedAsMidiInIsStoredInTheSlotFile)
{
    const std::string port = withProcessId("controller-in");
    JackMidiSource source(port); // before the page lists the machine's ports
    ControllerView* view = openControllerPage();
    ASSERT_NE(view, nullptr);
    std::string offered;
    ASSERT_TRUE(windowShows(*view, "midi-ports-in", [&](const slint::Json& value) {
        return !(offered = offeredPort(value, port)).empty();
    })) << "the window never offered " << port << ": " << view->root()->fetch("midi-ports-in").dump();

    view->root()->invoke_add_mapping();
    ASSERT_TRUE(windowShows(*view, "mapping-count", slint::Json(1)));
    view->root()->invoke_mapping_field_changed(0, "midiIn", slint::SharedString(offered));
    EXPECT_TRUE(pumpUntil([&] { return slotFileText().rfind(offered + "|,|Set port|,|", 0) == 0; }, 20s))
        << "slot file: '" << slotFileText() << "'";
    // The card shows the port and counts as set up.
    EXPECT_TRUE(windowShows(*view, "mapping-entries", [&](const slint::Json& rows) {
        if (!rows.isArray() || rows.asArray().size() != 1)
            return false;
        const slint::Json* midiIn = rows.asArray()[0].find("midiIn");
        const slint::Json* portSet = rows.asArray()[0].find("portSet");
        return midiIn != nullptr && portSet != nullptr && midiIn->dump() == slint::Json(offered).dump() &&
               portSet->dump() == slint::Json(true).dump();
    })) << view->root()->fetch("mapping-entries").dump();
}

TEST_F(ControllerInFrame, LearnShowsTheOverlayUntilTheServerHasLearntThenTheKeyShows)
{
    ControllerView* view = openControllerPage();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(windowShows(*view, "daw-toggle-key", slint::Json("OFF")));

    view->root()->invoke_learn_daw_toggle_key();
    ASSERT_TRUE(windowShows(*view, "midi-learn-active", slint::Json(true)));
    EXPECT_TRUE(windowShows(*view, "midi-learn-target", slint::Json("TOGGLE DAW")));
    ASSERT_TRUE(pumpUntil([] { return JOX::getHuiServerMidiLearn() == 1; }, 20s))
        << "the server was not asked to learn the DAW key";
    // Still learning while the server has not answered.
    pumpFor(300ms);
    EXPECT_EQ(view->root()->fetch("midi-learn-active").dump(), slint::Json(true).dump());

    // The server stores the learnt key, then ends the hand-shake.
    JOX::setHuiServerToggleMidi(0x9140);
    JOX::setHuiServerMidiLearn(0);
    EXPECT_TRUE(windowShows(*view, "midi-learn-active", slint::Json(false))) << "the overlay stayed";
    EXPECT_TRUE(windowShows(*view, "daw-toggle-key", slint::Json("91 40")));
    EXPECT_EQ(view->root()->fetch("trim-toggle-key").dump(), slint::Json("OFF").dump());
}

TEST_F(ControllerInFrame, BackSavesTheConfigurationAndReturnsToTheStartPage)
{
    ControllerView* view = openControllerPage();
    ASSERT_NE(view, nullptr);
    view->root()->invoke_mode_selected(1);
    view->root()->invoke_add_mapping();
    ASSERT_TRUE(windowShows(*view, "mapping-count", slint::Json(1)));
    ASSERT_TRUE(windowShows(*view, "mode", slint::Json(1)));
    // An added row is kept in memory only until something saves.
    std::filesystem::remove(slotPath());

    view->root()->invoke_back();
    EXPECT_TRUE(pumpUntil([&] { return frame_->startPageContainer()->IsShown(); }, 20s))
        << "BACK did not return to the start page";
    EXPECT_FALSE(frame_->controllerContainer()->IsShown());
    EXPECT_EQ(frame_->pageState(), 0);
    EXPECT_EQ(slotFileText(), "Set port|,|Set port|,|Set port|,|Set port|,|HUI\n");
    EXPECT_EQ(JOX::ConfigReader::getInstance()->getValue(JOX::HuiKeys::serverMode, true, JOX::ConfigSource::User),
              "1");
}

} // namespace
} // namespace vexo::test
