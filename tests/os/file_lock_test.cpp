/*
 * Checks the file lock, and the one-instance claim made with it, by letting holders in this
 * process and in helper processes compete for the same file. A lock can be requested by waiting,
 * by a single try or within a time limit, and its status tells a lock held elsewhere from a file
 * that cannot be opened. A claim locks a file named after the program in the data folder. Helpers
 * report the outcome of their own claim through a result file, which the tests wait for or read
 * after the helper has ended.
 */
#include "os_test_support.h"

#include <os/file_lock.h>
#include <os/single_instance.h>

#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using vexo::os::ChildProcess;
using vexo::os::FileLock;
using vexo::os::test::startHelper;

TEST(FileLock, SerialisesReadModifyWriteOfSeveralProcesses)
{
    vexo::test::TempFolder folder;
    const std::string counter = folder.path() + "counter";
    constexpr int Processes = 4;
    constexpr int Times = 300;
    std::vector<ChildProcess> writers;
    // All writers are started before any is waited for, so that their updates overlap.
    for (int i = 0; i < Processes; ++i) {
        writers.push_back(startHelper({"increment", counter, std::to_string(Times)}));
        ASSERT_TRUE(writers.back().started()) << writers.back().error();
    }
    for (auto& writer : writers) {
        const auto status = writer.wait();
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->exitedWith(0)) << status->code;
    }
    // Four writers adding 300 each must reach 1200. If two of them read the same value, one update
    // is lost and the total falls short.
    EXPECT_EQ(vexo::test::readTextFile(counter), std::to_string(Processes * Times));
}

TEST(FileLock, ExcludesASecondHolderUntilReleased)
{
    vexo::test::TempFolder folder;
    const std::string target = folder.path() + "shared.xml";
    const std::string lockFile = vexo::os::lockPathBeside(target);
    EXPECT_EQ(lockFile, target + ".lock");

    auto first = FileLock::acquire(lockFile);
    ASSERT_TRUE(first.held()) << first.error();
    // The second try comes from the same process and is refused too; record locks owned by a
    // process would have let it through.
    const auto second = FileLock::tryAcquire(lockFile);
    EXPECT_EQ(second.status(), FileLock::Status::Busy);
    EXPECT_FALSE(second.held());

    FileLock moved = std::move(first);
    EXPECT_FALSE(first.held());
    EXPECT_TRUE(moved.held());
    // Still busy after the move, so the lock passed to the new owner without being dropped on the
    // way.
    EXPECT_EQ(FileLock::tryAcquire(lockFile).status(), FileLock::Status::Busy);

    moved.release();
    EXPECT_EQ(moved.status(), FileLock::Status::Released);
    EXPECT_TRUE(FileLock::tryAcquire(lockFile).held());
    // The existence of the file therefore says nothing about a holder; only trying to lock it
    // does.
    EXPECT_TRUE(fs::exists(lockFile)) << "the lock file stays";
}

TEST(FileLock, AcquireWithinGivesUpAfterTheTimeout)
{
    vexo::test::TempFolder folder;
    const std::string lockFile = folder.path() + "busy.lock";
    const auto holder = FileLock::acquire(lockFile);
    ASSERT_TRUE(holder.held());

    vexo::os::test::FakeClock clock;
    // The waiter polls against the fake clock, so the 30 seconds cost no real time.
    const auto waiter = FileLock::acquireWithin(lockFile, std::chrono::seconds(30), clock);
    EXPECT_EQ(waiter.status(), FileLock::Status::Busy);
    EXPECT_GE(clock.slept(), std::chrono::seconds(30));
}

TEST(FileLock, UnopenableLockFileFails)
{
    vexo::test::TempFolder folder;
    const std::string lockFile = folder.path() + "no/such/folder/x.lock";
    // The waiting form must fail as well instead of waiting for a file that it can never open.
    for (const auto& lock : {FileLock::acquire(lockFile), FileLock::tryAcquire(lockFile)}) {
        EXPECT_EQ(lock.status(), FileLock::Status::Failed);
        EXPECT_NE(lock.error().find(lockFile), std::string::npos) << lock.error();
    }
}

class SingleInstance : public testing::Test {
protected:
    vexo::test::TempFolder folder_;
    // No test creates this folder, yet claims in it succeed, so the claim itself has to make it.
    const std::string dataFolder_ = folder_.path() + "data";
    const std::string result_ = folder_.path() + "result";
};

TEST_F(SingleInstance, HeldByAnotherProcessRefusesUntilItEnds)
{
    auto other = startHelper({"hold-instance", dataFolder_, "vexo_manager", result_});
    ASSERT_TRUE(other.started()) << other.error();
    ASSERT_TRUE(vexo::test::waitUntil([&] { return fs::exists(result_); }));
    // Makes sure that the helper really has the claim before the refusal below is put down to it.
    ASSERT_EQ(vexo::test::readTextFile(result_), "held");

    EXPECT_EQ(vexo::os::claimSingleInstance(dataFolder_, "vexo_manager").status(), FileLock::Status::Busy);
    EXPECT_TRUE(vexo::os::claimSingleInstance(dataFolder_, "vexo_tray").held()) << "another name is free";

    // The system drops a lock when its holder's process ends, so the file left behind does not
    // block the next claim.
    other.terminate();
    const auto mine = vexo::os::claimSingleInstance(dataFolder_, "vexo_manager");
    EXPECT_TRUE(mine.held()) << mine.error();
    EXPECT_EQ(mine.path(), dataFolder_ + "/vexo_manager.lock");
}

TEST_F(SingleInstance, HeldHereRefusesAnotherProcess)
{
    const auto mine = vexo::os::claimSingleInstance(dataFolder_, "vexo_manager");
    ASSERT_TRUE(mine.held()) << mine.error();
    auto other = startHelper({"hold-instance", dataFolder_, "vexo_manager", result_});
    // A refused helper writes "busy" and ends by itself; had it got the claim, it would hold on to
    // it.
    ASSERT_TRUE(other.wait());
    EXPECT_EQ(vexo::test::readTextFile(result_), "busy");
}

TEST_F(SingleInstance, AChildStartedUnderTheLockDoesNotKeepIt)
{
    auto mine = vexo::os::claimSingleInstance(dataFolder_, "vexo_manager");
    ASSERT_TRUE(mine.held()) << mine.error();
    // Started while the lock is held: a descriptor inherited by the child could keep the lock
    // alive after the parent's own is closed.
    auto child = startHelper({"sleep", result_});
    ASSERT_TRUE(vexo::test::waitUntil([&] { return fs::exists(result_); }));

    mine.release(); // as if this process had ended
    EXPECT_TRUE(vexo::os::claimSingleInstance(dataFolder_, "vexo_manager").held());
    // The child has to be alive at this point, or the successful claim would prove nothing about
    // inheritance.
    EXPECT_TRUE(child.running());
}

TEST_F(SingleInstance, OnlyPlainNamesAreAccepted)
{
    // The name becomes part of a file name, so a leading dot, a slash, a blank or a semicolon is
    // refused before anything is locked.
    for (const char* name : {"", ".hidden", "../escape", "a/b", "two words", "semi;colon"}) {
        const auto lock = vexo::os::claimSingleInstance(dataFolder_, name);
        EXPECT_EQ(lock.status(), FileLock::Status::Failed) << name;
        EXPECT_FALSE(lock.error().empty());
    }
    // From the data folder "../escape" leads one level up, which is where a stray lock file would
    // have appeared.
    EXPECT_FALSE(fs::exists(folder_.path() + "escape.lock"));
    // Letters, digits, hyphen, underscore and a dot after the start are accepted.
    EXPECT_TRUE(vexo::os::claimSingleInstance(dataFolder_, "Vexo-Host_2.x").held());
}

} // namespace
