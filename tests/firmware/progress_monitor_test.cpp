// The published progress monitor of a firmware upgrade.
#include "firmware_test_support.h"

#include <firmware/progress_monitor_publication.h>
#include "progress/progress_monitor_slot_p.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressMonitorSlot, PublishedForTheLifetimeOfThePublication)
{
    EXPECT_EQ(JOX::ProgressMonitorSlot::published(), nullptr);
    vexo::test::RecordingMonitor monitor;
    {
        // The constructor publishes the monitor and the end of the inner scope withdraws it, so
        // the slot reads null, &monitor, null in turn.
        JOX::ProgressMonitorPublication publication(&monitor);
        EXPECT_EQ(JOX::ProgressMonitorSlot::published(), &monitor);
    }
    EXPECT_EQ(JOX::ProgressMonitorSlot::published(), nullptr);
}

TEST(ProgressMonitorSlot, PublishReturnsThePreviousMonitor)
{
    vexo::test::RecordingMonitor first;
    vexo::test::RecordingMonitor second;
    EXPECT_EQ(JOX::ProgressMonitorSlot::publish(&first), nullptr);
    EXPECT_EQ(JOX::ProgressMonitorSlot::publish(&second), &first);
    // Publishing null hands back the last monitor and empties the slot before the two local
    // monitors go out of scope.
    EXPECT_EQ(JOX::ProgressMonitorSlot::publish(nullptr), &second);
}

} // namespace
