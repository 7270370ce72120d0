// The process-wide state of an upgrade run: the result registry, the
// already-upgraded list, the published monitor and the upgrade marker.
#include "firmware_test_support.h"

#include <firmware/iusb_bootloader_finder.h>
#include <firmware/jox_sw_manager_entry.h>
#include "runs/jox_upgrade_marker_p.h"
#include "runs/upgrade_result_registry_p.h"
#include "runs/upgraded_ids_p.h"

#include <core/file/file_helpers.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using JOX::UpgradeResultRegistry;

// Checks the state that upgrade runs share within a process, and the marker file that shows other
// processes a run is going on. The registry keeps one result per unit and the ID list keeps every
// insertion, both reached through global functions, so a test that compares their whole content
// needs them empty at its start. The manager entry and the marker tie their state to an object's
// life, so those tests open an inner scope and look again after it closes.
UpgradeResultRegistry& registry()
{
    return UpgradeResultRegistry::getInstance();
}

TEST(ResultRegistry, PrintsOneLinePerUnitInAscendingOrder)
{
    EXPECT_EQ(registry().getResultsText(), "") << "an empty registry";
    // Booked as 30, 4, 17 but printed as 4, 17, 30. An empty reason leaves out the reason part,
    // and a failure keeps a space after FAILED with or without one.
    registry().addResult(30, true, "");
    registry().addResult(4, false, "");
    registry().addResult(17, true, "Firmware up to date");
    EXPECT_EQ(registry().getResultsText(), "Element: 4 Result: FAILED \n"
                                           "Element: 17 Result: SUCCESS, reason: Firmware up to date\n"
                                           "Element: 30 Result: SUCCESS\n");
}

TEST(ResultRegistry, ABookingReplacesTheUnitsEntry)
{
    registry().addResult(7, true, "");
    // The second booking for unit 7 takes the place of the first, so the text has a single line
    // and the success is forgotten; the later success replaces it again.
    registry().addResult(7, false, "Upgrade can't be started.");
    EXPECT_EQ(registry().getResultsText(), "Element: 7 Result: FAILED , reason: Upgrade can't be started.\n");
    EXPECT_FALSE(registry().isSuccessful(7));
    registry().addResult(7, true, "");
    EXPECT_TRUE(registry().isSuccessful(7));
    EXPECT_FALSE(registry().isSuccessful(8)) << "a unit without entry";
    // Unit 8 has no entry, so removing it must change nothing.
    registry().removeResult(8);
    registry().removeResult(7);
    EXPECT_EQ(registry().getResultsText(), "");
}

TEST(ResultRegistry, TellsTheUnitsBookedAfterAMark)
{
    registry().addResult(1, true, "");
    registry().addResult(2, false, "");
    // The mark stands for everything booked so far, here units 1 and 2, so asking for later
    // bookings right away gives nothing.
    const std::uint64_t mark = registry().lastBooking();
    EXPECT_TRUE(registry().bookedAfter(mark).empty());
    registry().addResult(3, false, "");
    // Booking unit 1 again moves it past the mark and carries its new result. Unit 3 is also
    // booked after the mark but is removed before the question is asked, which leaves {1, false}.
    registry().addResult(1, false, "again");
    registry().removeResult(3);
    const std::map<std::uint32_t, bool> expected{{1, false}};
    EXPECT_EQ(registry().bookedAfter(mark), expected) << "unit 2 was booked before, unit 3 is gone";
}

TEST(UpgradedIds, KeepInsertionOrderWithDuplicates)
{
    EXPECT_FALSE(JOX::isAlreadyUpgraded(5));
    JOX::addUpgradedId(5);
    JOX::addUpgradedId(3);
    // The list is no set: adding 5, 3, 5 keeps three entries in that order, and removing 5 later
    // has to take out both of its entries.
    JOX::addUpgradedId(5);
    EXPECT_EQ(JOX::getUpgradedIds(), (std::vector<std::uint32_t>{5, 3, 5}));
    EXPECT_TRUE(JOX::isAlreadyUpgraded(3));
    JOX::removeUpgradedId(9);
    EXPECT_EQ(JOX::getUpgradedIds().size(), 3u) << "removing an unlisted ID changes nothing";
    JOX::removeUpgradedId(5);
    EXPECT_EQ(JOX::getUpgradedIds(), (std::vector<std::uint32_t>{3})) << "every occurrence goes";
    JOX::clearUpgradedIds();
    EXPECT_TRUE(JOX::getUpgradedIds().empty());
}

/// A USB bus without bootloaders that counts its set-up and release.
class NoUsb : public JOX::IUsbBootloaderFinder {
public:
    // The entry owns the finder and destroys it, so the counts are kept by reference in the test,
    // where they can still be read afterwards.
    NoUsb(int& initialized, int& destroyed) : initialized_(initialized), destroyed_(destroyed) {}
    void initialize() override { ++initialized_; }
    void destroy() override { ++destroyed_; }
    std::vector<std::unique_ptr<JOX::IUsbBootloader>> find(const std::vector<std::string>&) override { return {}; }

private:
    int& initialized_;
    int& destroyed_;
};

TEST(ManagerEntry, PublishesItsMonitorAndOwnsTheRunsListForItsLife)
{
    vexo::test::RecordingMonitor monitor;
    int initialized = 0;
    int destroyed = 0;
    // No monitor is published before an entry exists, and the same must hold again once the entry
    // is gone.
    EXPECT_EQ(JOX::JOXSWManagerEntry::getProgressMonitor(), nullptr);
    {
        JOX::JOXSWManagerEntry entry(&monitor, nullptr, {}, std::make_unique<NoUsb>(initialized, destroyed));
        EXPECT_EQ(JOX::JOXSWManagerEntry::getProgressMonitor(), &monitor);
        EXPECT_EQ(initialized, 1);
        EXPECT_EQ(destroyed, 0);
        // Added while the entry lives and not removed by the test, so the empty list after the
        // scope shows that the entry's end clears it.
        JOX::addUpgradedId(12);
    }
    EXPECT_EQ(JOX::JOXSWManagerEntry::getProgressMonitor(), nullptr);
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(JOX::getUpgradedIds().empty());
}

TEST(ManagerEntry, ProductNamesOfTheBootloaders)
{
    // Type 3 has two product names, and the comparison fixes their order: the type's own name
    // comes before the generic one.
    EXPECT_EQ(JOX::bootloaderProductNames(3),
              (std::vector<std::string>{"_tolvi_bootloader_atxmega256a3u", "_bootloader_atxmega256a3u"}));
    EXPECT_EQ(JOX::bootloaderProductNames(13), (std::vector<std::string>{"_bootloader_atxmega256a3u"}));
    EXPECT_EQ(JOX::bootloaderProductNames(24), (std::vector<std::string>{"vtCrestor"}));
    // These types have no USB bootloader name, so the answer is an empty list rather than a
    // default name.
    for (std::uint16_t none : {0, 4, 6, 7, 10, 21, 22, 23, 25, 0xFFFF})
        EXPECT_TRUE(JOX::bootloaderProductNames(none).empty()) << none;
}

class Marker : public ::testing::Test {
protected:
    // The marker does not create this folder itself, as the last test shows, so it has to exist
    // before a marker is made.
    void SetUp() override { std::filesystem::create_directories(vexo::test::dataFolder() + "tmp"); }
    std::string markerPath() const { return vexo::test::dataFolder() + JOX::JOXUpgradeMarker::relativePath; }
    /// The id of a process that has ended and been reaped.
    static pid_t endedProcess()
    {
        // The child ends at once and the parent waits for it. Without the wait it would stay a
        // zombie, whose ID still counts as an existing process, and the marker's owner would not
        // look ended.
        const pid_t child = ::fork();
        // _exit() skips the exit handlers and stream flushing inherited from the test program,
        // which must run in the parent alone.
        if (child == 0)
            ::_exit(0);
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        return child;
    }
    vexo::test::FirmwareLog log;
};

TEST_F(Marker, AFileNamingThisProcessExistsForTheMarkersLife)
{
    // The second round shows that a removed marker can be set again in the same process without a
    // warning about an old one.
    for (int round = 0; round < 2; ++round) {
        {
            JOX::JOXUpgradeMarker marker;
            EXPECT_EQ(marker.path(), markerPath());
            ASSERT_TRUE(JOX::fileExists(markerPath()));
            // The file holds the process ID as decimal text and nothing else, not even a line end.
            EXPECT_EQ(vexo::test::readTextFile(markerPath()), std::to_string(::getpid()));
        }
        EXPECT_FALSE(JOX::fileExists(markerPath())) << "round " << round;
    }
    EXPECT_EQ(log.count("Warning - Upgrade mark already exist!"), 0u);
}

TEST_F(Marker, AFileLeftBehindIsKeptWithAWarningAndRemovedAtTheEnd)
{
    // An empty file names no owner. It is treated as a leftover: one warning at the start, and
    // removal when the marker object ends.
    vexo::test::writeDataFile(JOX::JOXUpgradeMarker::relativePath, "");
    {
        JOX::JOXUpgradeMarker marker;
        EXPECT_TRUE(JOX::fileExists(markerPath()));
    }
    EXPECT_FALSE(JOX::fileExists(markerPath()));
    EXPECT_EQ(log.count("Warning - Upgrade mark already exist!"), 1u);
}

TEST_F(Marker, AMarkerOfAnEndedProgramIsReplacedAndOneOfARunningProgramIsLeftToIt)
{
    // The owner written in the file decides. The ID of an ended process is replaced by this
    // process's ID without a warning and the file is removed at the end; the ID of a running
    // process stays untouched, with one warning, and outlives the marker object.
    const struct {
        const char* name;
        std::string owner;
        std::string during;   ///< the marker's text while the marker object lives
        bool keptAfter;
        std::size_t warnings; ///< "Warning - Upgrade mark already exist!"
    } cases[] = {
        {"an ended program", std::to_string(endedProcess()), std::to_string(::getpid()), false, 0},
        {"another running program", "1", "1", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log keeps growing over the cases, so each case compares the increase and not the
        // total.
        const std::size_t warningsBefore = log.count("Warning - Upgrade mark already exist!");
        vexo::test::writeDataFile(JOX::JOXUpgradeMarker::relativePath, c.owner);
        {
            JOX::JOXUpgradeMarker marker;
            EXPECT_EQ(vexo::test::readTextFile(markerPath()), c.during);
        }
        EXPECT_EQ(JOX::fileExists(markerPath()), c.keptAfter);
        EXPECT_EQ(log.count("Warning - Upgrade mark already exist!") - warningsBefore, c.warnings);
        // The second case leaves its file in place by design. Removing a file that is already
        // gone, as after the first case, is not an error.
        std::filesystem::remove(markerPath());
    }
}

TEST_F(Marker, AFileRemovedByHandIsReportedAtTheEnd)
{
    {
        JOX::JOXUpgradeMarker marker;
        // The file disappears while the object still lives, so the message can come only from the
        // object's end.
        std::filesystem::remove(markerPath());
    }
    EXPECT_TRUE(log.contains("Path is set up: " + markerPath() + ", but file doesn't exist!"));
}

TEST_F(Marker, WithoutTheTmpFolderTheRunGoesOnWithoutMarker)
{
    // Takes away the folder that SetUp() made, so that the marker cannot write its file.
    std::filesystem::remove_all(vexo::test::dataFolder() + "tmp");
    {
        JOX::JOXUpgradeMarker marker;
        EXPECT_FALSE(JOX::fileExists(markerPath()));
    }
    EXPECT_FALSE(std::filesystem::exists(vexo::test::dataFolder() + "tmp")) << "the folder is not created";
    EXPECT_TRUE(log.contains("but file doesn't exist!"));
}

} // namespace
