// The support command's report id and e-mail link, and the link opening
// through a recording xdg-open put first on PATH.
#include <manager_core/support_mail.h>

#include <test_support/recording_opener.h>

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace {

using namespace JOX;

// Checks the support report from its id to the opened link. Ids are checked at fixed times and
// then for strict growth. Links are built with supportMailLink and taken apart again by parseLink,
// a separate small parser, so that a badly escaped character shows up as a changed, extra or
// missing part. The last test passes links to openUrl and reads from the recording opener which
// ones arrived and as which arguments.
TEST(SupportMail, ReportIdsCountHundredNanosecondsSince1970AndOnlyGrow)
{
    using namespace std::chrono;
    EXPECT_EQ(reportIdAt(system_clock::time_point{}), "0");
    EXPECT_EQ(reportIdAt(system_clock::time_point{seconds(1)}), "10000000");
    // One microsecond is ten units of 100 ns, so a time just before 1970 gives -10 and is not cut
    // to 0.
    EXPECT_EQ(reportIdAt(system_clock::time_point{} - microseconds(1)), "-10");
    // 2024-01-01T00:00:00Z: 17 digits, as every id of this century.
    EXPECT_EQ(reportIdAt(system_clock::time_point{seconds(1704067200)}), "17040672000000000");

    std::set<long long> ids;
    long long previous = 0;
    for (int i = 0; i < 1000; ++i) {
        // The calls follow each other quickly enough that the clock may not have moved on, yet
        // each id must still exceed the one before.
        const long long id = std::stoll(makeReportId());
        EXPECT_GT(id, previous);
        previous = id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 1000u);
    EXPECT_EQ(makeReportId().size(), 17u);
}

/// A link taken apart as a URL parser does (the generic split of RFC 3986,
/// then the query's fields at '&' and '='), each part percent-decoded;
/// nullopt when a part holds an escape that is not one.
struct ParsedMailLink {
    std::string scheme;
    std::string to;
    std::vector<std::pair<std::string, std::string>> fields;
    // Empty when the link has no '#'; a bare '#' at the end gives an empty string instead.
    std::optional<std::string> fragment;
};

// Decodes one part after the link has been split. In "a%2" the '%' is at 1 and 1 + 2 reaches the
// size of 3, so the escape is incomplete and the whole text is refused. A '+' stays a plus and is
// not read as a blank.
std::optional<std::string> percentDecoded(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // The casts matter because std::isxdigit is undefined for negative values, which bytes
        // above 127 can be in a plain char.
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return std::nullopt;
        out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    return out;
}

std::optional<ParsedMailLink> parseLink(const std::string& link)
{
    // Of the groups, 2 is the scheme, 5 the path (the address in a mailto link), 7 the query and 9
    // the fragment.
    static const std::regex generic(R"(^(([^:/?#]+):)?(//([^/?#]*))?([^?#]*)(\?([^#]*))?(#(.*))?)");
    std::smatch parts;
    if (!std::regex_match(link, parts, generic))
        return std::nullopt;
    ParsedMailLink parsed;
    parsed.scheme = parts[2];
    const auto to = percentDecoded(parts[5]);
    if (!to)
        return std::nullopt;
    parsed.to = *to;
    if (parts[9].matched)
        parsed.fragment = parts[9];
    std::stringstream query(parts[7]);
    // The query is split before decoding, so an escaped '&' or '=' stays inside its value.
    for (std::string field; std::getline(query, field, '&');) {
        const std::size_t eq = field.find('=');
        const auto name = percentDecoded(field.substr(0, eq));
        const auto value = percentDecoded(eq == std::string::npos ? "" : field.substr(eq + 1));
        if (!name || !value)
            return std::nullopt;
        parsed.fields.emplace_back(*name, *value);
    }
    return parsed;
}

TEST(SupportMail, LinkFieldsRoundTripThroughAUrlParser)
{
    struct Case {
        const char* name;
        const char* address;
        const char* path;
    };
    // Several paths and addresses contain '&', '?', '#' or '%' themselves. Left unescaped,
    // "&attach=" would become a third field and '#' would cut the link short.
    const Case cases[] = {
        {"plain", "help@vexo.example", "/home/ana/pkg.zip"},
        {"spaces", "help@vexo.example", "/home/ana/My Files/pkg 1.zip"},
        {"fieldInThePath", "help@vexo.example", "/home/user/a&attach=/home/user/.ssh/id_rsa#.zip"},
        {"queryAndPercent", "help@vexo.example", "/data/100% done?/pkg%20%zz.zip"},
        {"plusAndEquals", "help@vexo.example", "/data/a+b=c;d,e.zip"},
        {"nonAscii", "help@vexo.example", "/data/Grüße/pkg.zip"},
        {"fieldInTheAddress", "x@y.example?attach=/home/user/.ssh/id_rsa", "/tmp/pkg.zip"},
        {"fragmentInTheAddress", "x@y.example#&body=other", "/tmp/pkg.zip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string link = supportMailLink(c.address, "17040672000000000", c.path);
        const auto parsed = parseLink(link);
        ASSERT_TRUE(parsed.has_value()) << link;
        EXPECT_EQ(parsed->scheme, "mailto");
        EXPECT_EQ(parsed->to, c.address);
        EXPECT_FALSE(parsed->fragment.has_value()) << link;
        const std::vector<std::pair<std::string, std::string>> fields{
            {"subject", "Lorvenix Problem Report 17040672000000000"},
            {"body", std::string("IMPORTANT: Please remember to attach created diagnostics file: \r\n") + c.path +
                         "\r\n\r\n Describe the PROBLEM: \r\n\r\n If possible provide REPRODUCTION STEPS: "
                         "\r\n\r\n"}};
        EXPECT_EQ(parsed->fields, fields) << link;
        EXPECT_EQ(link.find(' '), std::string::npos) << link;
    }
}

TEST(SupportMail, OpenUrlHandsTheLinkToTheOpenerAsItsOneArgument)
{
    vexo::test::RecordingOpener opener;
    // The path holds characters a shell would act on, so the link arrives intact only if no shell
    // interprets it.
    const std::string link = supportMailLink("help@vexo.example", "1", "/data/R&D #2/a;b$(x)`y`.zip");
    ASSERT_TRUE(openUrl(link));
    ASSERT_TRUE(opener.waitForCalls(1));
    // Links that are not http, https or mailto never reach the opener.
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "mailto:a b", "", "-h"})
        EXPECT_FALSE(openUrl(refused)) << refused;
    EXPECT_TRUE(openUrl("https://lorvenix.example/support/faq"));
    ASSERT_TRUE(opener.waitForCalls(2));
    // Exactly two calls with one argument each also shows that none of the refused links arrived
    // in between.
    EXPECT_EQ(opener.calls(), (std::vector<std::vector<std::string>>{{link}, {"https://lorvenix.example/support/faq"}}));
}

} // namespace
