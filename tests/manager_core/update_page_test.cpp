// The download page scan, the choice of the newer installer and the
// reduction of an installer address to a plain file name.
#include <manager_core/update_page.h>

#include <gtest/gtest.h>

namespace {

using namespace JOX;

// These tests need no network: page text goes through scanInstallerLinks, the links go through
// selectNewerInstaller, and findInstallerLinks covers both steps in one call. The scan gets this
// host to tell the site's own links from others.
const std::string site = "updates.lorvenix.example";
// A candidate has to be above this version, so 19.0.5974 is chosen and 19.0.5973 is not.
const VersionInfo running{19, 0, 5973};

std::string anchor(const std::string& file)
{
    return "<a href=\"https://" + site + "/uploads/" + file + "\">x</a>\n";
}

TEST(UpdatePage, ScanFindsInstallerLinksOfTheSiteOnly)
{
    // The anchor without a closing quote has to stay last, because a quote in text after it would
    // close it. The expected count is one for each of the first two files and two for the third,
    // which holds both name patterns.
    const std::string page = anchor("Lorvenix_v19.1.6000.exe") + anchor("Lorvenix_WINx86x64_VST_AAX_v19.2.1.zip") +
                             anchor("Lorvenix_WINx86x64_VST_AAX_v19.2.1-Lorvenix_v.zip") +
                             "<a href=\"https://other.example/uploads/Lorvenix_v99.0.0.exe\">\n" +
                             "<a href=\"http://" + site + "/uploads/Lorvenix_v98.0.0.exe\">\n" +
                             anchor("Lorvenix_manual.pdf") + "<a href=\"https://" + site +
                             "/uploads/Lorvenix_v50.0.0.exe";
    const std::vector<std::string> links = scanInstallerLinks(page, site);
    // A link with both patterns is listed twice; other sites, http, other
    // file names and the anchor without a closing quote are not listed.
    ASSERT_EQ(links.size(), 4u);
    EXPECT_EQ(links[0], "https://" + site + "/uploads/Lorvenix_v19.1.6000.exe");
    EXPECT_EQ(links[1], "https://" + site + "/uploads/Lorvenix_WINx86x64_VST_AAX_v19.2.1.zip");
    EXPECT_EQ(links[2], links[3]);
}

TEST(UpdatePage, ScanExaminesAtMostFiveThousandAnchors)
{
    std::string page;
    for (int i = 0; i < 5000; ++i)
        page += anchor("Lorvenix_v1.0.0.exe");
    // Anchor 5001 is the only one newer than the running version, so an empty result shows that it
    // was not examined. The first 5000 are identical and all counted, so the scan does not remove
    // duplicates.
    page += anchor("Lorvenix_v99.0.0.exe");
    EXPECT_EQ(scanInstallerLinks(page, site).size(), 5000u);
    SoftwareUpdateInfo info;
    findInstallerLinks(page, site, info, running);
    EXPECT_TRUE(info.version.empty());
}

TEST(UpdatePage, TheLastNewerCandidateWins)
{
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::string version;
        std::string fileName;
    };
    // In lastNewerNotHighest both files are above 19.0.5973, and 20.0.0 wins because it comes
    // later. In the last case the later 21.0.0 has percent signs in its name and is refused, so
    // the earlier choice stands. The query a/b holds a slash, so it must be cut off before the
    // last slash is looked for.
    const Case cases[] = {
        {"newerMinor", {"Lorvenix_v19.1.6000.exe"}, "19.1.6000", "Lorvenix_v19.1.6000.exe"},
        {"lastNewerNotHighest", {"Lorvenix_v21.0.0.exe", "Lorvenix_v20.0.0.exe"}, "20.0.0", "Lorvenix_v20.0.0.exe"},
        {"sameVersionIsNotNewer", {"Lorvenix_v19.0.5973.exe"}, "", ""},
        {"olderIgnored", {"Lorvenix_v18.9.9999.exe"}, "", ""},
        {"twoNumbersCountAsZero", {"Lorvenix_v20.1.exe"}, "", ""},
        {"newerBuild", {"Lorvenix_v19.0.5974.exe"}, "19.0.5974", "Lorvenix_v19.0.5974.exe"},
        {"nameWithQueryReduced", {"Lorvenix_v20.0.1.exe?token=a/b"}, "20.0.1", "Lorvenix_v20.0.1.exe"},
        {"unsafeNameNeverChosen", {"Lorvenix_v20.0.0.exe", "Lorvenix_v21.0.0%2F..%2Fx.exe"}, "20.0.0",
         "Lorvenix_v20.0.0.exe"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> links;
        for (const std::string& f : c.files)
            links.push_back("https://" + site + "/uploads/" + f);
        SoftwareUpdateInfo info;
        selectNewerInstaller(links, info, running);
        EXPECT_EQ(info.version, c.version) << c.name;
        EXPECT_EQ(info.fileName, c.fileName) << c.name;
        if (!c.fileName.empty()) {
            // The stem ends at the last dot, since the version has dots too: Lorvenix_v20.0.1.exe
            // gives Lorvenix_v20.0.1.
            EXPECT_EQ(info.fileStem, c.fileName.substr(0, c.fileName.rfind('.'))) << c.name;
        }
    }
}

TEST(UpdatePage, InstallerNamesAreReducedToPlainNamesOrRefused)
{
    struct Case {
        const char* url;
        std::optional<std::string> name;
    };
    // A backslash separates like a slash, and an address ending in a slash leaves an empty name,
    // which is refused. Without any separator the whole text is the name, and the bare prefix is
    // enough.
    const Case cases[] = {
        {"https://s/uploads/Lorvenix_v19.1.6000.exe", "Lorvenix_v19.1.6000.exe"},
        {"https://s/uploads/Lorvenix_v1.2.3.exe#part", "Lorvenix_v1.2.3.exe"},
        {"https://s/uploads/Lorvenix_v1.2.3.exe?x=/etc/passwd", "Lorvenix_v1.2.3.exe"},
        {"https://s/a\\Lorvenix_v1.2.3.exe", "Lorvenix_v1.2.3.exe"},
        {"https://s/uploads/setup_v1.2.3.exe", std::nullopt},
        {"https://s/uploads/Lorvenix_v1 2.exe", std::nullopt},
        {"https://s/uploads/Lorvenix_v1.2.3.exe/", std::nullopt},
        {"https://s/uploads/Lorvenix_%2e%2e", std::nullopt},
        {"https://s/uploads/Lorvenix_$(reboot).exe", std::nullopt},
        {"Lorvenix_", "Lorvenix_"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(installerFileName(c.url), c.name) << c.url;
    // The name has 9 + 192 = 201 characters, all of them allowed, so only its length can be the
    // reason for refusal.
    EXPECT_EQ(installerFileName("https://s/" + std::string("Lorvenix_") + std::string(192, 'a')), std::nullopt);
}

} // namespace
