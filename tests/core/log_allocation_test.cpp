// Heap use of an enabled log call. Global operator new is replaced in this
// test program to count the calling thread's allocations.
#include <core/file/config_keys.h>
#include <core/logger/log.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

// g++ cannot see that these replacements pair malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
thread_local std::size_t threadAllocations = 0;

void* countedAllocation(std::size_t size)
{
    ++threadAllocations;
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size)
{
    return countedAllocation(size);
}
void* operator new[](std::size_t size)
{
    return countedAllocation(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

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
        const std::size_t before = threadAllocations;
        c.write(1000);
        EXPECT_EQ(threadAllocations - before, 0u) << c.name;
    }
}

TEST(LogAllocations, TheCounterSeesALongLine)
{
    openLoggers();
    shortLines(3);
    const std::string longText(2000, 'x');
    const std::size_t before = threadAllocations;
    JOX_LOG(JOX::LogLevel::Info, longText);
    EXPECT_GT(threadAllocations - before, 0u) << "a text past the stack buffers is on the heap";
}

} // namespace
