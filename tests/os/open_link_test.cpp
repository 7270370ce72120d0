/*
 * Puts a recording script named xdg-open ahead of the real one on PATH, calls openLink and
 * openFolder, and compares the returned OpenResult with the files the script leaves behind. The
 * opener is a separate process, so an accepted call is not in the log yet when openLink returns;
 * the tests go through waitForCalls before they look. Several openers may finish in any order, so
 * received and expected arguments are sorted before they are compared.
 */
#include "os_test_support.h"

#include <os/open_link.h>

#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using vexo::os::OpenResult;

// A recording xdg-open first on PATH: each call writes its process id and
// its arguments (NUL-separated) to a file of its own, renamed into place
// when whole, so that openers running at the same time never interleave.
class OpenLinkTest : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(bin_);
        fs::create_directory(log_);
        const std::string script = bin_ + "/xdg-open";
        // The unnamed stream is destroyed at the end of this statement, so the script is flushed
        // and closed before anything runs it; Linux refuses to execute a file that is still open
        // for writing.
        std::ofstream(script) << "#!/bin/sh\n"
                                 "f='" << log_ << "'/$$\n"
                                 "{ printf '%s\\0' \"$$\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } "
                                 "> \"$f.part\" && mv \"$f.part\" \"$f\"\n";
        fs::permissions(script, fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        // getenv returns null for an unset variable, and a std::string must not be built from
        // null.
        savedPath_ = path ? path : "";
        ::setenv("PATH", (bin_ + ":" + savedPath_).c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", savedPath_.c_str(), 1); }

    // The calls logged so far: each a process id and its arguments.
    std::vector<std::vector<std::string>> calls() const
    {
        std::vector<std::vector<std::string>> result;
        // A .part file belongs to a script that is still writing; counting it would end the wait
        // early with a truncated argument list.
        for (const auto& file : fs::directory_iterator(log_))
            if (file.path().extension() != ".part")
                result.push_back(vexo::os::test::entriesOf(vexo::test::readTextFile(file.path().string())));
        return result;
    }

    // Waits until `count` calls have been logged completely.
    std::vector<std::vector<std::string>> waitForCalls(std::size_t count) const
    {
        // The result of the wait is ignored: after a timeout the caller gets the shorter list, and
        // its check on the size fails. Surplus calls are returned too, so that check also catches
        // an opener started once too often.
        vexo::test::waitUntil([&] { return calls().size() >= count; });
        return calls();
    }

    // Must stay declared before bin_ and log_, whose initialisers read its path.
    vexo::test::TempFolder folder_;
    const std::string bin_ = folder_.path() + "bin";
    const std::string log_ = folder_.path() + "calls";
    std::string savedPath_;
};

TEST_F(OpenLinkTest, AllowedLinksReachTheOpenerAsOneArgument)
{
    // The first link holds characters a shell would act on (&, $(), ;), so it arrives unchanged
    // only if no shell interprets it. The second shows that an upper-case scheme is accepted and
    // passed on as written.
    const std::vector<std::string> links{
        "https://example.com/support?q=a&b=$(id);x",
        "HTTP://example.com/",
        "mailto:support@example.com?subject=Unit%20report",
    };
    for (const auto& link : links)
        EXPECT_EQ(vexo::os::openLink(link), OpenResult::Started) << link;

    const auto logged = waitForCalls(links.size());
    ASSERT_EQ(logged.size(), links.size());
    std::vector<std::string> received;
    for (const auto& call : logged) {
        ASSERT_EQ(call.size(), 2u) << "a process id and exactly one argument";
        received.push_back(call[1]);
        const pid_t pid = std::stoi(call[0]);
        // A finished child keeps its process table entry until its parent waits for it, so the
        // entry disappears only once the opener has been collected.
        EXPECT_TRUE(vexo::test::waitUntil([&] { return !vexo::os::test::processExists(pid); }))
            << "the opener is reaped";
    }
    std::sort(received.begin(), received.end());
    auto expected = links;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(received, expected);
}

TEST_F(OpenLinkTest, RefusedLinksNeverStartTheOpener)
{
    const char* const refused[] = {
        "file:///etc/passwd", "javascript:alert(1)", "; rm -rf ~", "", "http:", "https://", "https:///x",
        "mailto:", "ftp://example.com/", "-h", "http://example.com/a b", "http://example.com/\n--help",
        "data:text/html,x", "www.example.com",
    };
    for (const char* link : refused)
        EXPECT_EQ(vexo::os::openLink(link), OpenResult::Refused) << link;
    // The prefix has 20 characters, so this link has 9020. The same prefix alone is accepted
    // below, which leaves the length as the reason for the refusal.
    EXPECT_EQ(vexo::os::openLink(std::string("https://example.com/") + std::string(9000, 'a')), OpenResult::Refused);

    // One allowed link afterwards: it is the only call logged.
    ASSERT_EQ(vexo::os::openLink("https://example.com/"), OpenResult::Started);
    const auto logged = waitForCalls(1);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].back(), "https://example.com/");
}

TEST_F(OpenLinkTest, OpensExistingFoldersAndFilesByAbsolutePath)
{
    const std::string file = folder_.path() + "notes.txt";
    { std::ofstream(file) << "x"; }
    EXPECT_EQ(vexo::os::openFolder(folder_.path()), OpenResult::Started);
    // A regular file is accepted as well, despite the function's name.
    EXPECT_EQ(vexo::os::openFolder(file), OpenResult::Started);
    for (const std::string& refused : {std::string("relative/folder"), std::string("-h"), folder_.path() + "missing",
                                       folder_.path() + "\nx", std::string()})
        EXPECT_EQ(vexo::os::openFolder(refused), OpenResult::Refused) << refused;

    const auto logged = waitForCalls(2);
    ASSERT_EQ(logged.size(), 2u);
    std::vector<std::string> received{logged[0].back(), logged[1].back()};
    std::sort(received.begin(), received.end());
    // The folder's path is a prefix of the file's path, so it sorts first.
    EXPECT_EQ(received, (std::vector<std::string>{folder_.path(), file}));
}

TEST_F(OpenLinkTest, MissingOpenerIsAFailure)
{
    ::setenv("PATH", (folder_.path() + "empty").c_str(), 1);
    // PATH now names only a folder that this test never creates, so no xdg-open can be found.
    // TearDown puts the saved PATH back.
    EXPECT_EQ(vexo::os::openLink("https://example.com/"), OpenResult::Failed);
}

} // namespace
