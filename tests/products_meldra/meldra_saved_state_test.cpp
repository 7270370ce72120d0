// vtMeldra's saved states against its own parameter table: every state the
// product writes it takes back and saves again byte for byte, and a state
// with one bit flipped is refused whole, changing nothing, unless the flip
// stays inside a value or a text and the value inside what its parameter
// holds (the state carries no checksum: such a flip cannot be seen).
#include <products_meldra/plugin_init.h>

#include <plugin_model/app_context.h>
#include <plugin_model/iparam_container.h>

#include <test_support/log_capture.h>
#include <test_support_plugin_states/state_flips.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace JOX;
using namespace vexo::test::plugin_states;

class MeldraStates : public ::testing::Test {
protected:
    void SetUp() override { initPlugin(); }
    void TearDown() override { deinitPlugin(); }

    static std::unique_ptr<IParamContainer> make()
    {
        return AppContext::get().getBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer)->create();
    }

    vexo::test::LogCapture log;
};

TEST_F(MeldraStates, EveryStateItWritesItTakesBackAndSavesAgainByteForByte)
{
    expectStatesTakenBackByteForByte(make, 40);
}

TEST_F(MeldraStates, AFlipThatBreaksTheStateIsRefusedWholeAndChangesNothing)
{
    expectBrokenStatesRefusedWhole(make);
}

} // namespace
