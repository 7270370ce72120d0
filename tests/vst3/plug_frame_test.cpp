// The test host's frame and run loop, as an editor view uses them: the view
// finds the run loop on its frame, registers a timer and a descriptor, and
// may unregister itself from inside its own callback.
#include <test_support_vst3/plug_frame.h>

#include <vst3/kit/plugin_view.h>

#include <gtest/gtest.h>

#include <sys/eventfd.h>
#include <unistd.h>

namespace {

using namespace Steinberg;
using vexo::test::vst3::TestPlugFrame;

// One object serves as both timer and descriptor handler. Each handler interface brings its own
// FUnknown base beside FObject's, so identity and reference counting are overridden here to lead
// to a single object with a single count.
class LoopUser : public FObject, public Linux::ITimerHandler, public Linux::IEventHandler {
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        // The second interface is tried only when the first does not match, and whatever neither
        // answers is left to FObject.
        if (queryAs<Linux::ITimerHandler>(this, iid, obj) || queryAs<Linux::IEventHandler>(this, iid, obj))
            return kResultOk;
        return FObject::queryInterface(iid, obj);
    }
    uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
    uint32 PLUGIN_API release() override { return FObject::release(); }

    void PLUGIN_API onTimer() override
    {
        ++ticks;
        // Zero means never stop. With stopAfter at 2, the first tick leaves ticks at 1 and changes
        // nothing, and the second unregisters the handler while the loop is still calling it. The
        // loop pointer must be set before that.
        if (stopAfter != 0 && ticks == stopAfter)
            loop->unregisterTimer(this);
    }
    void PLUGIN_API onFDIsSet(Linux::FileDescriptor fd) override
    {
        // Reading an eventfd takes its whole 8-byte counter and resets it to zero, so the
        // descriptor stops being readable. A failed or short read adds nothing to received.
        uint64_t value = 0;
        if (::read(fd, &value, sizeof(value)) == sizeof(value))
            received += static_cast<int>(value);
    }

    // Not counted: the loop holds a reference to its handler, so a counted pointer back would form
    // a cycle. The loop has to outlive its use here.
    Linux::IRunLoop* loop = nullptr;
    int ticks = 0;
    int stopAfter = 0;
    int received = 0;
};

TEST(TestPlugFrame, ViewFindsTheRunLoopOnItsFrame)
{
    // adopt takes over the reference that new starts with instead of adding one, which is why the
    // counts checked in these tests begin at 1.
    auto frame = IPtr<TestPlugFrame>::adopt(new TestPlugFrame);
    IPlugFrame* asFrame = frame.get();
    auto loop = IPtr<Linux::IRunLoop>::query(asFrame);
    ASSERT_TRUE(loop);
    // The frame has several base interfaces at different addresses, so it is cast to the same
    // interface before the pointers are compared.
    EXPECT_EQ(static_cast<Linux::IRunLoop*>(frame.get()), loop.get());
}

TEST(TestPlugFrame, TimersFireUntilUnregisteredEvenFromTheirOwnCallback)
{
    auto frame = IPtr<TestPlugFrame>::adopt(new TestPlugFrame);
    auto user = IPtr<LoopUser>::adopt(new LoopUser);
    user->loop = frame.get();
    user->stopAfter = 2;
    EXPECT_EQ(frame->registerTimer(user.get(), 10), kResultOk);
    EXPECT_EQ(frame->registerTimer(nullptr, 10), kInvalidArgument);
    EXPECT_EQ(frame->timerInterval(user.get()), 10u);
    EXPECT_EQ(user->getRefCount(), 2u) << "the loop holds the handler";
    // The result is the number of handlers called. The calls follow one another without waiting,
    // so the 10 given at registration is not expected to delay them.
    EXPECT_EQ(frame->fireTimers(), 1);
    EXPECT_EQ(frame->fireTimers(), 1);
    EXPECT_EQ(frame->fireTimers(), 0) << "unregistered during the second tick";
    EXPECT_EQ(user->ticks, 2);
    // Unregistering gave back the loop's reference, so only the test's own is left. A second
    // unregister then finds nothing and answers kResultFalse.
    EXPECT_EQ(user->getRefCount(), 1u);
    EXPECT_EQ(frame->unregisterTimer(user.get()), kResultFalse);
}

TEST(TestPlugFrame, ReadableDescriptorsReachTheirHandler)
{
    auto frame = IPtr<TestPlugFrame>::adopt(new TestPlugFrame);
    auto user = IPtr<LoopUser>::adopt(new LoopUser);
    // The counter starts at 0, so the descriptor is not readable yet, and EFD_NONBLOCK keeps a
    // read in the callback from hanging the test.
    const int fd = ::eventfd(0, EFD_NONBLOCK);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(frame->registerEventHandler(user.get(), fd), kResultOk);
    EXPECT_EQ(frame->registerEventHandler(user.get(), -1), kInvalidArgument);
    EXPECT_EQ(frame->dispatchReadyFds(std::chrono::milliseconds(0)), 0) << "nothing written yet";
    const uint64_t three = 3;
    ASSERT_EQ(::write(fd, &three, sizeof(three)), static_cast<ssize_t>(sizeof(three)));
    // Five seconds is only an upper limit, since the descriptor is already readable. The handler
    // reads the 3 written above and adds it to received.
    EXPECT_EQ(frame->dispatchReadyFds(std::chrono::seconds(5)), 1);
    EXPECT_EQ(user->received, 3);
    EXPECT_EQ(frame->unregisterEventHandler(user.get()), kResultOk);
    EXPECT_EQ(frame->eventHandlerCount(), 0u);
    // Writing again makes the descriptor readable, so a result of 0 shows that the handler is gone
    // and not merely that there was no data.
    ASSERT_EQ(::write(fd, &three, sizeof(three)), static_cast<ssize_t>(sizeof(three)));
    EXPECT_EQ(frame->dispatchReadyFds(std::chrono::milliseconds(0)), 0);
    ::close(fd);
}

TEST(TestPlugFrame, ResizeAnswersTheViewWithOnSize)
{
    auto frame = IPtr<TestPlugFrame>::adopt(new TestPlugFrame);
    auto view = IPtr<CPluginView>::adopt(new CPluginView);
    EXPECT_EQ(view->setFrame(frame.get()), kResultTrue);
    ViewRect size{0, 0, 1200, 700};
    EXPECT_EQ(frame->resizeView(view.get(), &size), kResultOk);
    EXPECT_EQ(view->getRect().getWidth(), 1200);
    // From here the frame answers kResultFalse, and the view must keep its width of 1200 instead
    // of taking the 10 asked for.
    frame->setResizeAnswer(kResultFalse);
    ViewRect refused{0, 0, 10, 10};
    EXPECT_EQ(frame->resizeView(view.get(), &refused), kResultFalse);
    EXPECT_EQ(view->getRect().getWidth(), 1200) << "a refused resize leaves the view";
    // Refused requests are recorded too, so the list holds both.
    ASSERT_EQ(frame->resizes().size(), 2u);
    // The view has to let go of the frame. A count of 1 afterwards shows that only the test's
    // reference remains.
    EXPECT_EQ(view->setFrame(nullptr), kResultTrue);
    EXPECT_EQ(frame->getRefCount(), 1u);
}

} // namespace
