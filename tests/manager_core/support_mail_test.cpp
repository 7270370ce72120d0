// The support command's report id and e-mail link, and the link opening
// through a recording xdg-open put first on PATH.
#include <manager_core/support_mail.h>

#include <test_support/recording_opener.h>

#include <gtest/gtest.h>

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

TEST(SupportMail, OpenUrlHandsTheLinkToTheOpenerAsItsOneArgument)
{
    vexo::test::RecordingOpener opener;
    const std::string link = supportMailLink("help@vexo.example", "1", "/data/R&D #2/a;b$(x)`y`.zip");
    ASSERT_TRUE(openUrl(link));
    ASSERT_TRUE(opener.waitForCalls(1));
    // Links that are not http, https or mailto never reach the opener.
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "mailto:a b", "", "-h"})
        EXPECT_FALSE(openUrl(refused)) << refused;
    EXPECT_TRUE(openUrl("https://lorvenix.example/support/faq"));
    ASSERT_TRUE(opener.waitForCalls(2));
    EXPECT_EQ(opener.calls(), (std::vector<std::vector<std::string>>{{link}, {"https://lorvenix.example/support/faq"}}));
}

} // namespace
