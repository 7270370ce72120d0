// The update check and the installer download against an HTTPS server on
// 127.0.0.1, verified against a test CA made for each test.
#include "https_test_server.h"

#include <manager_core/update_check.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

using namespace JOX;
using vexo::test::HttpsTestServer;
namespace fs = std::filesystem;

// Each test gets its own certificates, server object and report list, since gtest builds a new
// fixture object per test. A test sets routes on server_, takes options() that point the update
// code at that server and its CA, and calls check(). It then judges both the returned info and the
// lines gathered in reports_, because a plain false does not tell why nothing was found.
class UpdateCheckTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The folder is joined by plain concatenation, so dataFolder() has to end in a separator,
        // and so do the paths built from it.
        pki_ = vexo::test::dataFolder() + "pki/";
        fs::create_directories(pki_);
        // The server is addressed by IP, so the certificate must carry an IP entry and not a DNS
        // one. A fatal failure in SetUp makes gtest skip the test body.
        ASSERT_TRUE(vexo::test::makeTestCertificates(pki_, "IP:127.0.0.1"));
    }

    // Kept out of SetUp so that a test can set routes before or after the start, or use a silent
    // server and never start this one.
    void startServer()
    {
        ASSERT_TRUE(server_.start(pki_ + "server.pem", pki_ + "server.key"));
    }

    // The site is read from server_ at the time of the call, so tests that talk to server_ start
    // it first.
    UpdateCheckOptions options() const
    {
        UpdateCheckOptions o;
        o.site = server_.site();
        o.caBundle = pki_ + "ca.pem";
        // The version that counts as installed: 19.1.6000 is newer, 19.0.5000 is older, and
        // 19.0.5973 itself is not newer.
        o.reference = VersionInfo{19, 0, 5973};
        o.connectTimeoutMs = 1000;
        o.pageTimeoutMs = 1000;
        // Generous for transfers on a loaded machine; the silent-server
        // cases set their own short stall.
        o.stallTimeoutMs = 30000;
        return o;
    }

    // An empty list gives a valid page without links. The links carry the address of server_,
    // because the scan takes only links of the site being checked.
    std::string page(const std::vector<std::string>& files) const
    {
        std::string text = "<html><body>";
        for (const std::string& f : files)
            text += "<a href=\"https://" + server_.site() + "/uploads/" + f + "\">download</a>\n";
        return text + "</body></html>";
    }

    // Reports are appended and not cleared here. A test that expects the same text from a second
    // call has to clear reports_ in between.
    bool check(SoftwareUpdateInfo& info, const UpdateCheckOptions& o)
    {
        return checkForUpdate(info, [this](const std::string& t) { reports_.push_back(t); }, o);
    }

    // rfind with position 0 can match only at the start, so this is a prefix test. A miss records
    // a failure of its own that lists the reports, so this helper cannot be used to assert that a
    // report is absent.
    bool reported(const std::string& prefix) const
    {
        for (const std::string& r : reports_)
            if (r.rfind(prefix, 0) == 0)
                return true;
        std::string all;
        for (const std::string& r : reports_)
            all += r + " | ";
        ADD_FAILURE() << "no report starting with \"" << prefix << "\" in: " << all;
        return false;
    }

    std::string pki_;
    HttpsTestServer server_;
    std::vector<std::string> reports_;
};

TEST_F(UpdateCheckTest, FindsTheNewerInstallerOnTheVerifiedPage)
{
    startServer();
    server_.route("/download/", HttpsTestServer::ok(page({"Lorvenix_v19.0.5000.exe", "Lorvenix_v19.1.6000.exe"})));
    SoftwareUpdateInfo info;
    EXPECT_TRUE(check(info, options()));
    EXPECT_EQ(info.version, "19.1.6000");
    EXPECT_EQ(info.url, "https://" + server_.site() + "/uploads/Lorvenix_v19.1.6000.exe");
    EXPECT_EQ(info.fileName, "Lorvenix_v19.1.6000.exe");
    EXPECT_TRUE(reported("Newer version available: 19.1.6000"));
}

TEST_F(UpdateCheckTest, NoNewerVersionAndNoSiteGiveNothing)
{
    startServer();
    server_.route("/download/", HttpsTestServer::ok(page({"Lorvenix_v19.0.5973.exe"})));
    SoftwareUpdateInfo info;
    // The old value proves that a check which finds nothing also empties the info, so a caller
    // cannot act on an earlier result.
    info.version = "stale";
    EXPECT_FALSE(check(info, options()));
    EXPECT_TRUE(info.version.empty());
    UpdateCheckOptions noSite = options();
    noSite.site.clear();
    EXPECT_FALSE(check(info, noSite));
    // The one request belongs to the first check; without a site the server is not contacted at
    // all.
    EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(UpdateCheckTest, UnknownAuthorityAndWrongHostAreRefused)
{
    startServer();
    server_.route("/download/", HttpsTestServer::ok(page({"Lorvenix_v20.0.0.exe"})));
    // Another CA of its own, unrelated to the server's.
    const std::string other = vexo::test::dataFolder() + "other/";
    fs::create_directories(other);
    ASSERT_TRUE(vexo::test::makeTestCertificates(other, "IP:127.0.0.1"));
    UpdateCheckOptions badCa = options();
    // Both certificates name the same address, so the unknown signer is the only reason for
    // refusal. Code 60 is libcurl's failed verification of the peer.
    badCa.caBundle = other + "ca.pem";
    SoftwareUpdateInfo info;
    EXPECT_FALSE(check(info, badCa));
    EXPECT_TRUE(reported("CURL Error: 60"));

    // A certificate of the right CA for another name.
    server_.stop();
    HttpsTestServer wrongName;
    const std::string named = vexo::test::dataFolder() + "named/";
    fs::create_directories(named);
    ASSERT_TRUE(vexo::test::makeTestCertificates(named, "DNS:updates.lorvenix.example"));
    ASSERT_TRUE(wrongName.start(named + "server.pem", named + "server.key"));
    wrongName.route("/download/", HttpsTestServer::ok(page({"Lorvenix_v20.0.0.exe"})));
    UpdateCheckOptions o = options();
    o.site = wrongName.site();
    // The CA matches this server's certificate, so the chain is good and only the DNS name differs
    // from the address used.
    o.caBundle = named + "ca.pem";
    // The first half already left a report with code 60, which would satisfy the last expectation
    // by itself.
    reports_.clear();
    EXPECT_FALSE(check(info, o));
    EXPECT_TRUE(reported("CURL Error: 60"));
}

TEST_F(UpdateCheckTest, ErrorPagesOversizedPagesAndSilentServersFindNothing)
{
    startServer(); // "/download/" answers 404
    SoftwareUpdateInfo info;
    EXPECT_FALSE(check(info, options()));
    // Code 22 is libcurl's answer to an HTTP status of 400 or above when it is told to fail on
    // errors.
    EXPECT_TRUE(reported("CURL Error: 22"));

    // The link to a newer installer comes before the padding and within the first 1000 bytes, so a
    // check that scanned the cut-off page would wrongly find it.
    server_.route("/download/", HttpsTestServer::ok(page({"Lorvenix_v20.0.0.exe"}) + std::string(5000, ' ')));
    UpdateCheckOptions small = options();
    small.maxPageBytes = 1000;
    reports_.clear();
    EXPECT_FALSE(check(info, small));
    EXPECT_TRUE(reported("The download page is larger than 1000 bytes"));

    vexo::test::SilentServer silent;
    UpdateCheckOptions quiet = options();
    quiet.site = "127.0.0.1:" + std::to_string(silent.port());
    quiet.stallTimeoutMs = 1000;
    reports_.clear();
    EXPECT_FALSE(check(info, quiet));
    // Code 28 is libcurl's timeout. It does not tell which of the one-second limits ran out.
    EXPECT_TRUE(reported("CURL Error: 28"));
}

TEST_F(UpdateCheckTest, DeveloperOverrideMustNameAnHttpsInstaller)
{
    // The page holds no links, so a version can come only from the override file.
    server_.route("/download/", HttpsTestServer::ok(page({})));
    startServer();
    const std::string path = vexo::test::dataFolder() + "config/swupgrade.xml";
    struct Case {
        const char* name;
        std::string base;
        bool taken;
    };
    const Case cases[] = {
        {"https", "https://dev.lorvenix.example/builds", true},
        {"http", "http://dev.lorvenix.example/builds", false},
    };
    for (const Case& c : cases) {
        // Version 19.0.1 is lower than the reference 19.0.5973 and is still expected in the https
        // case: an override is taken without having to be newer. In the http case the info must
        // stay empty.
        vexo::test::writeDataFile("config/swupgrade.xml", "<swupgrade><base url=\"" + c.base +
                                                               "\"/><windows file=\"Lorvenix_v19.0.1.exe\"/></swupgrade>");
        UpdateCheckOptions o = options();
        o.overridePath = path;
        SoftwareUpdateInfo info;
        EXPECT_EQ(check(info, o), c.taken) << c.name;
        EXPECT_EQ(info.version, c.taken ? "19.0.1" : "") << c.name;
    }
}

class DownloadTest : public UpdateCheckTest {
protected:
    // Records each percentage and can ask for an abort from inside the callback, while the
    // transfer is running.
    struct Progress : DownloadProgressObserver {
        void onProgress(int percent) override
        {
            values.push_back(percent);
            // The first condition keeps the default of -1 from cancelling, since every percentage
            // from 0 up is greater than that.
            if (cancelAt >= 0 && percent >= cancelAt)
                downloadAbortFlag().store(true);
        }
        std::vector<int> values;
        int cancelAt = -1;
    };

    // Uses the default options. Tests that need another limit, another server or plain http call
    // downloadInstaller directly.
    int download(const std::string& path, const std::string& target, Progress* progress)
    {
        return downloadInstaller("https://" + server_.site() + path, target, progress,
                                 [this](const std::string& t) { reports_.push_back(t); }, options());
    }

    // This is only a path; each download test creates the tmp folder itself. Data is first written
    // to the same name with ".part" added.
    std::string target_ = vexo::test::dataFolder() + "tmp/Lorvenix_v20.0.0.exe";
};

TEST_F(DownloadTest, CompleteDownloadsAreStoredWithoutExecutePermissionUnderTheUmask)
{
    const std::string body(300000, 'x');
    server_.route("/with-length", HttpsTestServer::ok(body));
    server_.route("/without-length", HttpsTestServer::okWithoutLength(body));
    server_.route("/chunked", HttpsTestServer::okChunked(body, 7000));
    startServer();
    fs::create_directories(vexo::test::dataFolder() + "tmp");
    // A stale partial file with execute permission is not reused.
    { std::ofstream(target_ + ".part") << "stale"; }
    // Opening an existing file for writing keeps its mode, so a reused partial file would bring
    // its 0777 along to the finished installer.
    fs::permissions(target_ + ".part", fs::perms::all);
    // With this umask a file created with 0666 ends up as 0600, while one created with 0777 would
    // be 0700 and fail the check below. The umask belongs to the whole process, so the old value
    // is kept for restoring.
    const mode_t previous = ::umask(077);
    struct Case {
        const char* path;
        bool progress;
    };
    for (const Case& c : {Case{"/with-length", true}, Case{"/without-length", false}, Case{"/chunked", false}}) {
        // Removes the result of the previous case, which has the same body and would hide a
        // download that wrote nothing. A missing file is no error here.
        fs::remove(target_);
        Progress progress;
        EXPECT_EQ(download(c.path, target_, &progress), DownloadOutcome::Done) << c.path;
        EXPECT_EQ(vexo::test::readTextFile(target_), body) << c.path;
        EXPECT_FALSE(fs::exists(target_ + ".part")) << c.path;
        struct stat info {};
        ASSERT_EQ(::stat(target_.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << c.path << ": no execute permission, nothing for others";
        // A percentage needs a known total, so only the answer with a length is expected to report
        // progress.
        EXPECT_EQ(!progress.values.empty(), c.progress) << c.path;
        if (c.progress) {
            EXPECT_EQ(progress.values.back(), 100);
        }
    }
    ::umask(previous);
}

TEST_F(DownloadTest, AnswersThatAreNotTheWholeInstallerAreRefusedAndLeaveNoFile)
{
    // At 300000 bytes this is below the limit of 1048576, so a followed redirect would succeed and
    // be noticed.
    const std::string installer(300000, 'i');
    server_.route("/installer", HttpsTestServer::ok(installer));
    startServer();
    const std::string elsewhere = server_.site() + "/installer";
    struct Case {
        const char* name;
        std::string response;
        const char* report;
    };
    // The two large bodies have 3145728 bytes, three times the limit; the chunked one gives no
    // total in advance, so its size shows only as data arrives. Statuses 302 and 204 are below 400
    // and so no error to libcurl, which means the downloader has to check the status itself.
    const Case cases[] = {
        {"chunked past the limit", HttpsTestServer::okChunked(std::string(3 << 20, 'c'), 16384),
         "Error: the installer is larger than 1048576 bytes"},
        {"told length past the limit", HttpsTestServer::ok(std::string(3 << 20, 'l')),
         "Error: the installer is larger than 1048576 bytes"},
        {"redirect to http", HttpsTestServer::answer("302 Found", "Location: http://" + elsewhere + "\r\n", "moved"),
         "Error: the server answered HTTP status 302"},
        {"redirect to https",
         HttpsTestServer::answer("302 Found", "Location: https://" + elsewhere + "\r\n",
                                 "<html>The installer has moved to another place</html>"),
         "Error: the server answered HTTP status 302"},
        {"no content", HttpsTestServer::answer("204 No Content", "", ""), "Error: the server answered HTTP status 204"},
        {"empty body", HttpsTestServer::ok(""), "Error: the server sent an empty file"},
    };
    fs::create_directories(vexo::test::dataFolder() + "tmp");
    UpdateCheckOptions limited = options();
    // This is 1048576, the number written out in the expected reports, so they must change
    // together.
    limited.maxInstallerBytes = 1 << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.route("/answer", c.response);
        // Several cases expect the same text, so a report left from the case before could pass for
        // the new one.
        reports_.clear();
        EXPECT_EQ(downloadInstaller("https://" + server_.site() + "/answer", target_, nullptr,
                                    [this](const std::string& t) { reports_.push_back(t); }, limited),
                  DownloadOutcome::Failed);
        EXPECT_TRUE(reported(c.report));
        EXPECT_FALSE(fs::exists(target_));
        EXPECT_FALSE(fs::exists(target_ + ".part"));
    }
    const auto requested = server_.requests();
    EXPECT_EQ(std::count(requested.begin(), requested.end(), "/installer"), 0) << "a redirect is never followed";
}

TEST_F(DownloadTest, ErrorsCancelAndUnwritableTargetsFailWithoutAFinishedFile)
{
    server_.route("/big", HttpsTestServer::ok(std::string(4000000, 'y')));
    startServer();
    fs::create_directories(vexo::test::dataFolder() + "tmp");

    EXPECT_EQ(download("/missing", target_, nullptr), DownloadOutcome::Failed);
    EXPECT_TRUE(reported("Curl error: 22 (HTTP status 404)"));
    EXPECT_FALSE(fs::exists(target_));
    EXPECT_FALSE(fs::exists(target_ + ".part"));

    Progress cancelling;
    // One percent of 4000000 bytes is 40000, so the abort comes while most of the file is still to
    // be sent.
    cancelling.cancelAt = 1;
    EXPECT_EQ(download("/big", target_, &cancelling), DownloadOutcome::Cancelled);
    EXPECT_FALSE(fs::exists(target_));
    EXPECT_TRUE(fs::exists(target_ + ".part")); // the partial file stays, under its own name

    // A folder where the file should go cannot be written, even as root.
    fs::create_directories(target_ + "-dir.part");
    EXPECT_EQ(download("/big", target_ + "-dir", nullptr), DownloadOutcome::Failed);
    EXPECT_TRUE(reported("Error: cannot open file for writing"));

    reports_.clear();
    // The path exists on the server, and the report shows that the scheme was the reason for
    // refusal and not a failed connection.
    EXPECT_EQ(downloadInstaller("http://" + server_.site() + "/big", target_, nullptr,
                                [this](const std::string& t) { reports_.push_back(t); }, options()),
              DownloadOutcome::Failed);
    EXPECT_TRUE(reported("Error: only https downloads are accepted"));
}

TEST_F(DownloadTest, SilentServerEndsTheDownload)
{
    fs::create_directories(vexo::test::dataFolder() + "tmp");
    vexo::test::SilentServer silent;
    UpdateCheckOptions quiet = options();
    // Replaces the 30 seconds of options(), which would hold up the test. server_ is not started
    // here; options() serves only for the remaining settings.
    quiet.stallTimeoutMs = 1000;
    EXPECT_EQ(downloadInstaller("https://127.0.0.1:" + std::to_string(silent.port()) + "/x", target_, nullptr,
                                [this](const std::string& t) { reports_.push_back(t); }, quiet),
              DownloadOutcome::Failed);
    EXPECT_TRUE(reported("Curl error: 28"));
}

} // namespace
