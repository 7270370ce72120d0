// vtCrestor in a second DAW: Qtractor (its Linux VST2 host; Debian builds it
// without VST3) on the test's own X and JACK servers opens a session file
// the test writes, with the VST2 file on a track holding a state paired with
// a unit of the simulated service. The session's state must reach
// the unit when it opens, and a session saved and opened again must bring
// back what the plug-in held.
#include "daw/crestor_daw.h"

#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using namespace vexo::test::daw;
namespace crestor = vexo::test::crestor;

TEST(CrestorInQtractor, TheSessionsStateReachesTheUnitAndASavedSessionBringsItBack)
{
    if (const std::string why = unavailable(VEXO_TEST_SANITIZED) + qtractorUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    DawRig rig(crestor::dawProduct(), Kind::Vst2);
    ASSERT_EQ(rig.start(), "");
    const Product& product = rig.product();
    // "Width Level": 0 to 100 %, which the unit takes as it is.
    constexpr std::uint8_t widthLevel = 26;
    const auto lastWidth = [&] {
        const auto writes = writesTo(product, kWholeUnit, widthLevel);
        return writes.empty() ? -1 : int(writes.back());
    };

    // The session's state holds "Width Level" at 37 %.
    ASSERT_EQ(rig.openInQtractor({std::to_string(widthLevel) + "=0.37"}), "");
    EXPECT_TRUE(vexo::test::waitUntil([&] { return lastWidth() == 37; }, 60s))
        << "the unit's width writes: " << testing::PrintToString(writesTo(product, kWholeUnit, widthLevel));

    // The unit's panel turns it to 55, and the session is saved.
    ASSERT_TRUE(turnUnitPanel(product, kWholeUnit, widthLevel, 55));
    const auto firstState = rig.qtractorState();
    ASSERT_FALSE(firstState.empty());
    // The plug-in takes the unit's change on its next tick: saved until the
    // state shows it.
    bool saved = false;
    for (int attempt = 0; attempt < 20 && !saved; ++attempt) {
        ASSERT_EQ(rig.saveInQtractor(), "");
        saved = rig.qtractorState() != firstState;
    }
    EXPECT_TRUE(saved) << "the saved state holds the panel's change";
    rig.closeQtractor();

    // The unit moves on while the session is closed; opened again, the
    // session gives it the saved value.
    ASSERT_TRUE(vexo::test::waitUntil([&] { return !unitPaired(product); }, 60s));
    ASSERT_TRUE(turnUnitPanel(product, kWholeUnit, widthLevel, 80));
    const std::size_t before = writesTo(product, kWholeUnit, widthLevel).size();
    ASSERT_EQ(rig.openInQtractor(), "");
    EXPECT_TRUE(vexo::test::waitUntil(
        [&] { return writesTo(product, kWholeUnit, widthLevel).size() > before && lastWidth() == 55; }, 60s))
        << "the unit's width writes: " << testing::PrintToString(writesTo(product, kWholeUnit, widthLevel));
    rig.closeQtractor();
}

} // namespace
