/*
 * Pins down how a ConnectionEntry answers for single channels, for a unit as a whole and for a
 * unit without separate channels. The tests build their own entries, write through the setters and
 * read back, so they share no state. All addresses the channels together in a write, while Any is
 * a question about the whole unit.
 */
#include <core/connection/connection_entry.h>

#include <gtest/gtest.h>

namespace {

using JOX::ConnectionEntry;

// With a count of 0 the setUnit calls keep one value for the unit, whatever channel they name.
ConnectionEntry multichannel(std::uint8_t channels = 4)
{
    ConnectionEntry entry;
    entry.setElementId(77);
    entry.setChannelCount(channels);
    return entry;
}

TEST(ConnectionEntry, AllChannelsEntryAnswersForEveryChannel)
{
    ConnectionEntry entry = multichannel();
    entry.setUnitPaired(false, 3);
    // Replaces the false stored for channel 3 and also answers for channel 7, beyond the 4
    // channels set.
    entry.setUnitPaired(true, JOX::VirtualChannel::All);
    EXPECT_TRUE(entry.isUnitPaired(3));
    EXPECT_TRUE(entry.isUnitPaired(7));
    EXPECT_TRUE(entry.isUnitPaired(JOX::VirtualChannel::Any));

    entry.setUnitPaired(true, 1);
    entry.setUnitPaired(false, JOX::VirtualChannel::All);
    EXPECT_FALSE(entry.isUnitPaired(1));
    EXPECT_FALSE(entry.isUnitPaired(JOX::VirtualChannel::Any));
}

TEST(ConnectionEntry, AnyChannelIsRefusedForWrites)
{
    ConnectionEntry entry = multichannel();
    entry.setUnitPaired(true, JOX::VirtualChannel::Any);
    entry.setUnitPrimaryPaired(true, JOX::VirtualChannel::Any);
    // Had the 90 been taken, the unit would no longer answer with the default 40.
    entry.setUnitPriority(90, JOX::VirtualChannel::Any);
    EXPECT_FALSE(entry.isUnitPaired(JOX::VirtualChannel::Any));
    EXPECT_FALSE(entry.isUnitPrimaryPaired(JOX::VirtualChannel::Any));
    EXPECT_EQ(entry.getUnitPriority(JOX::VirtualChannel::Any), 40);
}

TEST(ConnectionEntry, PrimaryPairingForAllChannelsTouchesOnlyExistingOnes)
{
    ConnectionEntry entry = multichannel();
    // No channel has a primary entry yet, so nothing changes. Once channel 2 has one, even a false
    // one, the same write turns it on.
    entry.setUnitPrimaryPaired(true, JOX::VirtualChannel::All);
    EXPECT_FALSE(entry.isUnitPrimaryPaired(JOX::VirtualChannel::All));
    entry.setUnitPrimaryPaired(false, 2);
    entry.setUnitPrimaryPaired(true, JOX::VirtualChannel::All);
    EXPECT_TRUE(entry.isUnitPrimaryPaired(2));
    EXPECT_FALSE(entry.isUnitPrimaryPaired(5));
}

TEST(ConnectionEntry, PriorityOfTheWholeUnit)
{
    ConnectionEntry entry = multichannel();
    EXPECT_EQ(entry.getUnitPriority(JOX::VirtualChannel::Any), 40);
    EXPECT_EQ(entry.getUnitPriority(3), 40);
    // The unit answers with the highest stored priority, and values below 1 count as 1: -5 and 0
    // give 1, later 7 and 60 give 60. The default 40 no longer takes part.
    entry.setUnitPriority(-5, 1);
    entry.setUnitPriority(0, 2);
    EXPECT_EQ(entry.getUnitPriority(JOX::VirtualChannel::Any), 1);
    entry.setUnitPriority(7, 1);
    entry.setUnitPriority(60, 2);
    EXPECT_EQ(entry.getUnitPriority(JOX::VirtualChannel::Any), 60);
    EXPECT_EQ(entry.getUnitPriority(1), 7);
}

TEST(ConnectionEntry, SingleChannelUnitKeepsSingleValues)
{
    ConnectionEntry entry = multichannel(0);
    entry.setUnitPriority(12, 3);
    EXPECT_EQ(entry.getUnitPriority(9), 12);
    EXPECT_EQ(entry.getPriority(3), 40) << "the per-channel map stays empty";
    entry.setUnitPaired(true, 5);
    EXPECT_TRUE(entry.isUnitPaired(0));
    EXPECT_FALSE(entry.isPaired(5));
}

TEST(ConnectionEntry, CopiesAreIndependent)
{
    ConnectionEntry original = multichannel();
    original.setUnitPaired(true, 1);
    original.setChannelName(1, "Left", 4);
    ConnectionEntry copy = original;
    copy.setUnitPaired(false, 1);
    copy.setChannelName(1, "Right", 5);
    EXPECT_TRUE(original.isUnitPaired(1));
    // The length includes the terminator: "Left" gives 5, "Right" gives 6. Shared storage would
    // show the copy's 6 here.
    EXPECT_EQ(original.getChannelNameLength(1), 5);
    EXPECT_EQ(copy.getChannelNameLength(1), 6);
}

TEST(ConnectionEntry, TopLevelUnits)
{
    ConnectionEntry entry;
    entry.setElementId(10);
    entry.setParentId(10);
    EXPECT_TRUE(entry.isTopLevel());
    entry.setParentId(3);
    EXPECT_FALSE(entry.isTopLevel());
    // A chassis is top level even with another unit, here 3, as its parent.
    entry.setNodeType(ConnectionEntry::chassisNodeType);
    EXPECT_TRUE(entry.isTopLevel());
}

TEST(ConnectionEntry, ChannelNamesAndByteProperties)
{
    ConnectionEntry entry;
    const char raw[] = {'A', 'B', '\0', 'C', 'D'};
    entry.setChannelName(1, raw, 5);
    // The name ends at the first zero byte, so 2 letters and the terminator remain of 5 bytes. A
    // buffer that is too small gets a shortened, still terminated name.
    EXPECT_EQ(entry.getChannelNameLength(1), 3);
    char small[2] = {'x', 'x'};
    ASSERT_TRUE(entry.getChannelName(1, small, 2));
    EXPECT_EQ(small[0], 'A');
    EXPECT_EQ(small[1], '\0');
    char big[8];
    ASSERT_TRUE(entry.getChannelName(1, big, sizeof big));
    EXPECT_STREQ(big, "AB");
    EXPECT_FALSE(entry.getChannelName(2, big, sizeof big));
    EXPECT_EQ(entry.getChannelNameLength(2), 0);

    EXPECT_EQ(entry.getByteProperty(4), 1);
    entry.setByteProperty(4, 9);
    EXPECT_EQ(entry.getByteProperty(4), 9);
}

TEST(ConnectionEntry, TextForm)
{
    ConnectionEntry entry;
    entry.setVendorId(1);
    entry.setElementId(1234);
    entry.setHWType(5);
    entry.setHWVersion(2);
    entry.setInterface(0);
    entry.setSlot(0);
    entry.setVersion(3, 1, 20, 0);
    EXPECT_EQ(entry.toString(), "VendorId: 1, ID: 1234, HWT: 5, HWV: 2, IF: 0, Slot: 0, Version: 3.1.20, SW status: 0");
    EXPECT_TRUE(entry.isInBootloader());
}

} // namespace
