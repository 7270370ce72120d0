// The shared libusb context: reference counting, start failures (through a
// scripted start that otherwise delegates to the real libusb) and the USB
// debug log file.
#include <usb/context_lib_usb.h>
#include <usb/usb_error_name.h>
#include <usb/usb_product_parameters.h>

#include <test_support/log_capture.h>
#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>
#include <libusb.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using JOX::ContextLibUSB;
using JOX::UsbContextBackend;
using vexo::test::LogCapture;

/// Starts fail with the scripted codes first, then through the real libusb.
struct ScriptedStart {
    // A code is removed once it has been returned. With {LIBUSB_ERROR_NO_MEM} the first start
    // fails and the second one reaches libusb_init.
    std::deque<int> failures;
    // Failed starts are counted too, so one failure followed by one success gives inits 2 and
    // exits 1.
    int inits = 0;
    int exits = 0;

    // Both lambdas keep this pointer, so the ScriptedStart must outlive the context built from the
    // backend. In the fixture it does: the contexts are locals of the test body and go before the
    // fixture's members.
    UsbContextBackend backend()
    {
        return {[this](libusb_context** ctx) {
                    ++inits;
                    if (!failures.empty()) {
                        const int code = failures.front();
                        failures.pop_front();
                        return code;
                    }
                    return libusb_init(ctx);
                },
                [this](libusb_context* ctx) {
                    ++exits;
                    libusb_exit(ctx);
                }};
    }
};

class ContextTest : public ::testing::Test {
protected:
    LogCapture log;
    ScriptedStart script;
};

// The second user must get the same pointer without another start, and the context may end only
// when the count goes from 1 to 0. Ending it at the first release would leave the second user with
// a dead pointer.
TEST_F(ContextTest, UsersShareOneContextUntilTheLastRelease)
{
    ContextLibUSB context(script.backend());
    libusb_context* first = context.aquireCtx();
    ASSERT_NE(first, nullptr);
    libusb_context* second = context.aquireCtx();
    EXPECT_EQ(second, first);
    EXPECT_EQ(script.inits, 1);
    EXPECT_EQ(context.refCount(), 2);

    context.release();
    EXPECT_EQ(script.exits, 0);
    EXPECT_EQ(context.refCount(), 1);
    context.release();
    EXPECT_EQ(script.exits, 1);
    EXPECT_EQ(context.refCount(), 0);

    const auto lines = log.defaultLines();
    EXPECT_EQ(LogCapture::count(lines, 3, "Context requested for fist time, creating object."), 1u);
    // Both trace lines of the first call carry 0 and both of the second carry 1, so the exit line
    // shows the count from before the call's own reference was added.
    EXPECT_EQ(LogCapture::count(lines, 3, "JOX::ContextLibUSB::aquireCtxRef count: 0"), 2u); // entry and exit trace
    EXPECT_EQ(LogCapture::count(lines, 3, "JOX::ContextLibUSB::aquireCtxRef count: 1"), 2u);
    EXPECT_EQ(LogCapture::count(lines, 3, "USB context won't be deleted, ref_count: 1"), 1u);
    EXPECT_EQ(LogCapture::count(lines, 3, "JOX::ContextLibUSB::stop"), 2u);
}

TEST_F(ContextTest, AcquisitionAfterTheLastReleaseStartsAFreshContext)
{
    ContextLibUSB context(script.backend());
    ASSERT_NE(context.aquireCtx(), nullptr);
    context.release();
    libusb_context* again = context.aquireCtx();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(script.inits, 2);
    EXPECT_EQ(script.exits, 1);
    EXPECT_EQ(context.refCount(), 1);
    // The new context works.
    libusb_device** list = nullptr;
    // A negative result would be a libusb error code, while an empty bus gives a count of 0 or
    // more. This call therefore proves that the restarted context is usable without needing a
    // device.
    EXPECT_GE(libusb_get_device_list(again, &list), 0);
    libusb_free_device_list(list, 1);
    context.release();
    EXPECT_EQ(script.exits, 2);
}

TEST_F(ContextTest, FailedStartIsNotCountedAndIsRetriedByTheNextCaller)
{
    // The scripted code is -11, the number expected in the log line below. The failed start leaves
    // the count at 0, so the next caller starts the context again instead of sharing a null
    // pointer.
    script.failures = {LIBUSB_ERROR_NO_MEM};
    ContextLibUSB context(script.backend());
    EXPECT_EQ(context.aquireCtx(), nullptr);
    EXPECT_EQ(context.refCount(), 0);

    const auto lines = log.defaultLines();
    EXPECT_EQ(LogCapture::count(lines, 1, "Init Error -11"), 1u);
    EXPECT_EQ(LogCapture::count(lines, 1, "CTX requested but it is NULL!"), 1u);

    EXPECT_NE(context.aquireCtx(), nullptr);
    EXPECT_EQ(script.inits, 2);
    EXPECT_EQ(context.refCount(), 1);
    context.release();
    EXPECT_EQ(script.exits, 1);
}

// The count must stop at 0. If the stray release took it to -1, the next acquisition would bring
// it to 0 and not to the 1 checked at the end.
TEST_F(ContextTest, ReleaseWithoutAReferenceChangesNothing)
{
    ContextLibUSB context(script.backend());
    context.release();
    EXPECT_EQ(context.refCount(), 0);
    EXPECT_EQ(script.exits, 0);
    EXPECT_EQ(LogCapture::count(log.defaultLines(), 1, "Instance delete try when ref_count = 0!"), 1u);

    // Still usable afterwards.
    ASSERT_NE(context.aquireCtx(), nullptr);
    EXPECT_EQ(context.refCount(), 1);
    context.release();
}

TEST(ContextInstance, IsOneObjectForEveryThread)
{
    ContextLibUSB* seen[2] = {};
    // The two first calls may overlap. seen[0] is read only after join(), which makes the other
    // thread's write visible here.
    std::thread other([&] { seen[0] = &ContextLibUSB::getInstance(); });
    seen[1] = &ContextLibUSB::getInstance();
    other.join();
    EXPECT_EQ(seen[0], seen[1]);
}

// --- the USB debug log ----------------------------------------------------

/// Puts standard error back where it was when the test began.
class StandardErrorGuard {
public:
    // dup() gives a second descriptor for the same open file, so the original target stays
    // reachable even after descriptor 2 has been pointed at the log file.
    StandardErrorGuard()
        : saved_(::dup(STDERR_FILENO))
    {
    }
    ~StandardErrorGuard()
    {
        // Buffered text has to leave before descriptor 2 is switched back, or it would end up in
        // the restored target instead of the one it was written for.
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }

private:
    int saved_;
};

// The tests write the setting before they build the context, so it is in place by the time the
// context starts.
void writeUsbLogSetting(const std::string& value)
{
    vexo::test::writeDataFile("config/joxconfig.xml",
                              "<jox-config><logs><usb>" + value + "</usb></logs></jox-config>");
}

// The path is joined without a separator, so it relies on dataFolder() ending in a slash.
std::string usbLogPath()
{
    return vexo::test::dataFolder() + "logs/usb.log";
}

TEST(UsbDebugLog, OffLeavesStandardErrorAlone)
{
    writeUsbLogSetting("0");
    LogCapture log;
    StandardErrorGuard guard;
    ContextLibUSB context;
    ASSERT_NE(context.aquireCtx(), nullptr);
    std::fputs("marker-off\n", stderr);
    std::fflush(stderr);
    EXPECT_FALSE(std::filesystem::exists(usbLogPath()));
    context.release();
}

TEST(UsbDebugLog, OnSendsStandardErrorAndLibusbDebugIntoATruncatedFile)
{
    writeUsbLogSetting("1");
    LogCapture log;
    // Old text in the file makes truncation visible: had the log been opened for appending, this
    // line would still be found below.
    vexo::test::writeDataFile("logs/usb.log", "left from an earlier run\n");
    // Declared before the context, the guard is destroyed after it, so standard error is restored
    // once the context is gone.
    StandardErrorGuard guard;
    ContextLibUSB context;
    libusb_context* ctx = context.aquireCtx();
    ASSERT_NE(ctx, nullptr);
    std::fputs("marker-first-start\n", stderr);
    libusb_device** list = nullptr;
    // Listing devices makes libusb write a debug line with this function's name, which the check
    // on the file's text looks for.
    ASSERT_GE(libusb_get_device_list(ctx, &list), 0);
    libusb_free_device_list(list, 1);
    std::fflush(stderr);

    std::string text = vexo::test::readTextFile(usbLogPath());
    EXPECT_EQ(text.find("left from an earlier run"), std::string::npos);
    EXPECT_NE(text.find("marker-first-start"), std::string::npos);
    EXPECT_NE(text.find("libusb_get_device_list"), std::string::npos) << "libusb's debug output is missing";

    // Every start of the context truncates the file again.
    context.release();
    ASSERT_NE(context.aquireCtx(), nullptr);
    std::fflush(stderr);
    text = vexo::test::readTextFile(usbLogPath());
    EXPECT_EQ(text.find("marker-first-start"), std::string::npos);
    context.release();
}

TEST(UsbDebugLog, UnopenableFileIsLoggedAndStandardErrorStays)
{
    writeUsbLogSetting("1");
    LogCapture log;
    std::filesystem::create_directories(usbLogPath()); // a folder cannot be opened for writing
    StandardErrorGuard guard;
    // This copy is taken before the context starts and remembers what descriptor 2 referred to,
    // for the comparison below.
    const int before = ::dup(STDERR_FILENO);
    ContextLibUSB context;
    ASSERT_NE(context.aquireCtx(), nullptr);
    EXPECT_EQ(LogCapture::count(log.defaultLines(), 1, "Cannot open file."), 1u);
    // Descriptor 2 still refers to the same open file as before.
    struct stat was {}, is {};
    ASSERT_EQ(::fstat(before, &was), 0);
    ASSERT_EQ(::fstat(STDERR_FILENO, &is), 0);
    // An inode number is unique only within one device, so both fields must match to show that it
    // is the same file.
    EXPECT_EQ(was.st_ino, is.st_ino);
    EXPECT_EQ(was.st_dev, is.st_dev);
    ::close(before);
    context.release();
}

// --- names and parameters ---------------------------------------------------

struct ErrorNameCase {
    int code;
    const char* text;
};

TEST(UsbErrorName, NamesEveryLibusbCodeAndNumbersTheRest)
{
    // The last four rows lie just outside the named codes: -13 follows -12, and -98 is next to
    // -99. Code 0 also counts as unknown here although libusb has a name for it, which is why the
    // comparison with libusb's own names covers only -12 to -1.
    const ErrorNameCase cases[] = {
        {-1, "LIBUSB_ERROR_IO"},
        {-2, "LIBUSB_ERROR_INVALID_PARAM"},
        {-3, "LIBUSB_ERROR_ACCESS"},
        {-4, "LIBUSB_ERROR_NO_DEVICE"},
        {-5, "LIBUSB_ERROR_NOT_FOUND"},
        {-6, "LIBUSB_ERROR_BUSY"},
        {-7, "LIBUSB_ERROR_TIMEOUT"},
        {-8, "LIBUSB_ERROR_OVERFLOW"},
        {-9, "LIBUSB_ERROR_PIPE"},
        {-10, "LIBUSB_ERROR_INTERRUPTED"},
        {-11, "LIBUSB_ERROR_NO_MEM"},
        {-12, "LIBUSB_ERROR_NOT_SUPPORTED"},
        {-99, "LIBUSB_ERROR_OTHER"},
        {-13, "Unknown error code: -13"},
        {0, "Unknown error code: 0"},
        {7, "Unknown error code: 7"},
        {-98, "Unknown error code: -98"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JOX::usbErrorName(c.code), c.text) << "code " << c.code;
    // The names agree with libusb's own.
    for (int code = -12; code <= -1; ++code)
        EXPECT_EQ(JOX::usbErrorName(code), libusb_error_name(code)) << "code " << code;
}

TEST(UsbProductParameters, OnlyExactKnownNamesGetTheLargeParameters)
{
    const JOX::UsbProductParameters known{1300, 1300, 1300};
    const JOX::UsbProductParameters other{256, 128, 528};
    for (const std::string& name : JOX::UsbProductParameters::knownProducts())
        EXPECT_EQ(JOX::UsbProductParameters::forProduct(name), known) << name;
    // The loop above would pass on an empty list, so the size is checked as well.
    EXPECT_EQ(JOX::UsbProductParameters::knownProducts().size(), 12u);

    // Matching is exact and case-sensitive: one letter more or less, or a trailing space, gives
    // the small set. An empty name also counts as unknown, unlike a name that could not be read,
    // which gets the large set.
    const struct {
        const char* name;
        JOX::UsbProductParameters expected;
    } cases[] = {
        {"vtCrestor", known},          {"vtCrestorX", other}, {"vtCrestor ", other}, {"vtCresto", other},
        {"VTCRESTOR", other},          {"_vordaIOUSB", known}, {"_vordaIO", other},  {"", other},
        {"vtCrestor Bootloader", other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JOX::UsbProductParameters::forProduct(c.name), c.expected) << '"' << c.name << '"';
    EXPECT_EQ(JOX::UsbProductParameters::unreadableName(), known);
}

} // namespace
