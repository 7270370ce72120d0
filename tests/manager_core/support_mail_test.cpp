// The support command's report id and e-mail link, and the link opening
// through a recording xdg-open placed first on PATH.
#include <manager_core/support_mail.h>

#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

using namespace JOX;

TEST(SupportMail, ReportIdsCountHundredNanosecondsSince1970AndOnlyGrow)
{
    using namespace std::chrono;
    EXPECT_EQ(reportIdAt(system_clock::time_point{}), "0");
    EXPECT_EQ(reportIdAt(system_clock::time_point{seconds(1)}), "10000000");
    EXPECT_EQ(reportIdAt(system_clock::time_point{} - microseconds(1)), "-10");
    // 2024-01-01T00:00:00Z: 17 digits, as every id of this century.
    EXPECT_EQ(reportIdAt(system_clock::time_point{seconds(1704067200)}), "17040672000000000");

    std::set<long long> ids;
    long long previous = 0;
    for (int i = 0; i < 1000; ++i) {
        const long long id = std::stoll(makeReportId());
        EXPECT_GT(id, previous);
        previous = id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 1000u);
    EXPECT_EQ(makeReportId().size(), 17u);
}

TEST(SupportMail, LinkHasTheBodyLinesAndOnlyItsBlanksEncoded)
{
    const std::string tail = "%0D%0A%0D%0A%20Describe%20the%20PROBLEM:%20%0D%0A%0D%0A%20If%20possible%20provide%20"
                             "REPRODUCTION%20STEPS:%20%0D%0A%0D%0A";
    const std::string head = "mailto:help@vexo.example?subject=Lorvenix%20Problem%20Report%2017040672000000000"
                             "&body=IMPORTANT:%20Please%20remember%20to%20attach%20created%20diagnostics%20file:%20"
                             "%0D%0A";
    struct Case {
        const char* name;
        const char* path;
        const char* inLink;
    };
    const Case cases[] = {
        {"plain", "/home/ana/pkg.zip", "/home/ana/pkg.zip"},
        {"spaces", "/home/ana/My Files/pkg 1.zip", "/home/ana/My%20Files/pkg%201.zip"},
        {"ampersand", "/data/R&D/pkg.zip", "/data/R&D/pkg.zip"},
        {"hash", "/data/#1/pkg.zip", "/data/#1/pkg.zip"},
        {"percent", "/data/100%/pkg%20.zip", "/data/100%/pkg%20.zip"},
        {"nonAscii", "/data/Grüße/pkg.zip", "/data/Grüße/pkg.zip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(supportMailLink("help@vexo.example", "17040672000000000", c.path), head + c.inLink + tail);
    }
}

/// A folder holding an "xdg-open" that writes its argument count and
/// arguments, one per line, into a file; put first on PATH for the test.
class RecordingOpener : public testing::Test {
protected:
    void SetUp() override
    {
        record_ = folder_.path() + "record";
        const std::string script = folder_.path() + "xdg-open";
        std::ofstream(script) << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '"
                              << record_ << ".part'\nmv '" << record_ << ".part' '" << record_ << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        oldPath_ = path != nullptr ? path : "";
        setenv("PATH", (folder_.path() + ":" + oldPath_).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }

    vexo::test::TempFolder folder_;
    std::string record_;
    std::string oldPath_;
};

TEST_F(RecordingOpener, TheLinkReachesTheOpenerAsItsOneArgument)
{
    const std::string link = supportMailLink("help@vexo.example", "1", "/data/R&D #2/a;b$(x)`y`.zip");
    ASSERT_TRUE(openUrl(link));
    ASSERT_TRUE(vexo::test::waitUntil([&] { return std::filesystem::exists(record_); }));
    EXPECT_EQ(vexo::test::readTextFile(record_), "1\n" + link + "\n");

    // Links that are not http, https or mailto never reach the opener.
    std::filesystem::remove(record_);
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "mailto:a b", "", "-h"})
        EXPECT_FALSE(openUrl(refused)) << refused;
    EXPECT_TRUE(openUrl("https://lorvenix.example/support/faq"));
    ASSERT_TRUE(vexo::test::waitUntil([&] { return std::filesystem::exists(record_); }));
    EXPECT_EQ(vexo::test::readTextFile(record_), "1\nhttps://lorvenix.example/support/faq\n");
}

} // namespace
