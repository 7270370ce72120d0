/*
 * Runs the graphics check on fixture libraries, one folder per behaviour, and compares the exit
 * code, caption and detail that come back. The check takes a list of library paths and tries them
 * in order; what the set-up throws or prints then decides between 0 and 1, while 3 means that no
 * usable library was found. The last two tests need no library: they feed text to the keyword
 * search and made-up results to the console report.
 */
#include <monitor/graphics_check.h>
#include <monitor/stderr_capture.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

using namespace JOX;

std::string fixture(const std::string& kind, const std::string& file = "libframe_view.so")
{
    return std::string(VEXO_MONITOR_FIXTURES) + "/" + kind + "/" + file;
}

struct CheckCase {
    // Serves as the fixture folder and as the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    int exitCode;
    const char* caption;
    const char* detail; ///< the detail as it stands; nullptr: checked apart
};

class GraphicsCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(GraphicsCheck, ClassifiesWhatTheSetUpDid)
{
    const CheckCase& c = GetParam();
    const auto result = runGraphicsCheck({fixture(c.name)});
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.caption, c.caption);
    if (c.detail != nullptr) {
        EXPECT_EQ(result.detail, c.detail);
    }
    // With an empty detail this holds trivially, since an empty string is found at position 0.
    EXPECT_NE(result.message.find(result.detail), std::string::npos) << "the message ends with the detail";
}

// When the set-up throws, the exception's text opens the detail and any captured output follows
// under "Runtime output:". The flood has no literal here because its detail is checked by length
// and prefix below.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, GraphicsCheck,
    testing::Values(
        CheckCase{"throws", 1, "Lorvenix System Monitor - GPU ERROR", "no GPU context\n\nRuntime output:\ncontext lost\n"},
        CheckCase{"throws_other", 1, "Lorvenix System Monitor - GPU ERROR", "Unknown internal error"},
        CheckCase{"gpu", 1, "Lorvenix System Monitor - GPU WARNING", "Selected GPU: none\n"},
        CheckCase{"lower_gpu", 0, "Lorvenix System Monitor - OK", ""},
        CheckCase{"silent", 0, "Lorvenix System Monitor - OK", ""},
        CheckCase{"mangled", 0, "Lorvenix System Monitor - OK", ""},
        CheckCase{"no_release", 0, "Lorvenix System Monitor - OK", ""},
        CheckCase{"flood", 1, "Lorvenix System Monitor - GPU WARNING", nullptr}),
    [](const testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

TEST(GraphicsCheckLimits, AFloodOfOutputIsDrainedAndCutToItsFirstThousandCharacters)
{
    const auto result = runGraphicsCheck({fixture("flood")});
    ASSERT_EQ(result.detail.size(), MaxShownOutput);
    // A search from the back limited to position 0 is a prefix test: the start of the output
    // survives the cut and the tail is lost.
    EXPECT_EQ(result.detail.rfind("driver says: ", 0), 0u);
}

TEST(GraphicsCheckLimits, LibrariesThatDoNotLoadOrLackTheEntryGiveThree)
{
    // Neither path exists, so the error has to carry both names, not just that of the last
    // attempt.
    const auto missing = runGraphicsCheck({fixture("none"), fixture("none", "libvxm_view.so")});
    EXPECT_EQ(missing.exitCode, 3);
    EXPECT_EQ(missing.caption, "Lorvenix System Monitor - ERROR");
    EXPECT_EQ(missing.detail.rfind("dlopen: ", 0), 0u);
    EXPECT_NE(missing.detail.find(fixture("none", "libvxm_view.so")), std::string::npos)
        << "the last library tried is named: " << missing.detail;
    EXPECT_NE(missing.detail.find(fixture("none")), std::string::npos)
        << "the first library tried is named: " << missing.detail;
    const auto noEntry = runGraphicsCheck({fixture("no_entry")});
    EXPECT_EQ(noEntry.exitCode, 3);
    EXPECT_EQ(noEntry.detail.rfind("dlsym: ", 0), 0u);
    EXPECT_NE(noEntry.message.find("Technical detail: dlsym: "), std::string::npos);
}

TEST(GraphicsCheckLimits, TheSecondNameIsTriedWhenTheFirstDoesNotLoad)
{
    const auto result = runGraphicsCheck({fixture("fallback"), fixture("fallback", "libvxm_view.so")});
    // A failed load would give 3, so 1 shows that the second library was loaded and its set-up
    // ran.
    EXPECT_EQ(result.exitCode, 1) << "the fallback fixture complains about its GPU";
}

TEST(GraphicsCheckLimits, StandardErrorIsBackAfterTheCheck)
{
    (void)runGraphicsCheck({fixture("gpu")});
    // A fresh capture returns just what is written between its start and finish, so output left
    // over from the check would show up in the comparison.
    StderrCapture capture;
    ASSERT_TRUE(capture.start());
    std::fputs("after", stderr);
    EXPECT_EQ(capture.finish(), "after");
    // Writing zero bytes prints nothing, yet fails with -1 if the descriptor is closed.
    EXPECT_EQ(::write(2, "", 0), 0) << "descriptor 2 still open";
}

TEST(GraphicsKeywords, TheTableInItsOrder)
{
    struct Case {
        const char* text;
        const char* keyword;
    };
    // The search is case-sensitive and also matches inside words: "panicked" yields "panic", while
    // "gpu" yields the empty string that stands for no match.
    for (const Case c : {Case{"thread 'main' panicked at", "panic"}, Case{"no OpenGL 3.3", "OpenGL"},
                         Case{"eglInitialize failed", "eglInitialize"}, Case{"Selected GPU", "GPU"},
                         Case{"gpu", ""}, Case{"", ""}, Case{"D3D11 and skia", "skia"}}) {
        EXPECT_EQ(findGraphicsKeyword(c.text), c.keyword) << c.text;
    }
}

TEST(GraphicsConsole, ModeAndReport)
{
    EXPECT_TRUE(graphicsConsoleMode({"x--cliy"}, false)) << "inside a longer word";
    EXPECT_TRUE(graphicsConsoleMode({}, true));
    // Neither the upper-case spelling nor a short option counts as "--cli".
    EXPECT_FALSE(graphicsConsoleMode({"--CLI", "-c"}, false));
    // Success has no EXIT_CODE line, and a fixed sentence takes the place of the empty detail.
    EXPECT_EQ(graphicsConsoleReport({0, "", "", ""}), "RESULT: OK\nDETAIL: GPU/Slint environment is properly configured.\n");
    EXPECT_EQ(graphicsConsoleReport({3, "", "", "dlopen: gone"}), "RESULT: FAIL\nEXIT_CODE: 3\nDETAIL: dlopen: gone\n");
}

} // namespace
