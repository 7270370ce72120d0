// vtCrestor in a second DAW: Qtractor (its Linux VST2 host; Debian builds it
// without VST3) on the test's own X and JACK servers opens a session file
// the test writes, with the VST2 file on a track holding a state paired with
// a unit of the simulated service. The session's state must reach the unit
// when it opens, and a session saved and opened again must bring back what
// the plug-in held ("Width Level", 0 to 100 % on the unit as well; the steps
// are test_support_daw's expectStateThroughQtractor).
#include "daw/crestor_daw.h"

#include <gtest/gtest.h>

namespace {

using namespace vexo::test::daw;
namespace crestor = vexo::test::crestor;

constexpr std::uint32_t WidthLevel = 26;

TEST(CrestorInQtractor, TheSessionsStateReachesTheUnitAndASavedSessionBringsItBack)
{
    if (const std::string why = unavailable(VEXO_TEST_SANITIZED) + qtractorUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    DawRig rig(crestor::dawProduct(), Kind::Vst2);
    ASSERT_EQ(rig.start(), "");
    expectStateThroughQtractor(rig, {WidthLevel, kWholeUnit, WidthLevel});
}

} // namespace
