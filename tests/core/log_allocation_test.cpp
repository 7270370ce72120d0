// Heap use of an enabled log call, counted on the calling thread by the
// test support's allocation counter.
#include <core/file/config_keys.h>
#include <core/logger/log.h>

#include <test_support/allocation_counter.h>
#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Checks that short lines from enabled log calls take no heap memory once thread and files are
// warm. Both tests open the default logger at level 3, so their Info calls really compose and
// write, log a few lines unmeasured, and then count the allocations of a measured stretch. The
// second test logs a 2000-character text that must allocate, which shows that a zero in the first
// does not come from a counter that sees nothing.
void openLoggers()
{
    vexo::test::writeDataFile("config/joxconfig.xml",
                              "<jox-config><logs><level>3</level><one-level-mode>0</one-level-mode>"
                              "<files_number>10</files_number><rotation-size>10485760</rotation-size>"
                              "<diagnostics>0</diagnostics></logs></jox-config>");
    std::filesystem::create_directories(vexo::test::dataFolder() + "logs");
    JOX::LoggerJOX::getInstance()->open("jox_alloc");
}

void shortLines(int count)
{
    const std::string name = "unit-7";
    for (int i = 0; i < count; ++i)
        JOX_LOG(JOX::LogLevel::Info, "parameter " << i << " of " << name << " set to " << 0.25 * i << " dB");
}

void channelLines(int count)
{
    for (int i = 0; i < count; ++i)
        JOX_LOG_CHANNEL(JOX::LogChannel::Discovery, JOX::LogLevel::Info, "found unit " << i << " on port " << 5000);
}

TEST(LogAllocations, EnabledShortLinesAllocateNothingOnceWarm)
{
    openLoggers();
    struct Case {
        const char* name;
        void (*write)(int);
    };
    const Case cases[] = {{"default logger", shortLines}, {"discovery channel", channelLines}};
    for (const Case& c : cases) {
        c.write(3); // first file, thread caches, daily-rotation start
        // A thousand short lines stay far below the rotation size of 10485760 bytes, so no size
        // rotation falls inside the count.
        EXPECT_EQ(vexo::test::allocationsDuring([&] { c.write(1000); }), 0u) << c.name;
    }
}

TEST(LogAllocations, TheCounterSeesALongLine)
{
    openLoggers();
    shortLines(3);
    const std::string longText(2000, 'x');
    EXPECT_GT(vexo::test::allocationsDuring([&] { JOX_LOG(JOX::LogLevel::Info, longText); }), 0u)
        << "a text past the stack buffers is on the heap";
}

} // namespace
