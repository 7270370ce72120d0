// Real Linux hosts' scanners load the product's plug-in files: each scan is
// its own process with a fresh data folder and cache, once with no local
// service and once with the simulated service answering.
#include "bundle_fixtures.h"

#include <products_crestor/crestor_classes.h>

#include <gtest/gtest.h>

#include <string>

namespace {

namespace crestor = vexo::test::crestor;

using crestor::kVst2Scanner;
using crestor::kVst3Scanner;
using crestor::scan;
using crestor::ScanResult;

using vexo::test::plugin_files::ScanService;

// Each test runs once per ScanService value listed in the instantiation below. The base fixture
// supplies port(), which each test passes to scan, so the tests stay the same whether a service
// answers or not.
class Scanners : public vexo::test::plugin_files::ScannerTest {
protected:
    Scanners() : ScannerTest(24, VEXO_TEST_SANITIZED) {}
};

TEST_P(Scanners, Vst3ScannerAcceptsBothBundles)
{
    // Both bundles must pass as VST3 plug-ins with the same identity. The checks are EXPECTs, so a
    // failure in the first bundle does not keep the second from being scanned.
    for (const std::string& bundle : {crestor::kVst3Bundle, crestor::kVst2Bundle}) {
        const ScanResult result = scan(kVst3Scanner, bundle, port());
        EXPECT_FALSE(result.run.timedOut) << bundle;
        EXPECT_EQ(result.run.exitCode, 0) << result.run.output;
        EXPECT_NE(result.run.output.find("Found Plugin: vtCrestor"), std::string::npos) << result.run.output;
        // The scanner's cache must hold the class id that the library itself reports. The quotes
        // around each value make the match exact, so a longer name or id does not pass.
        EXPECT_NE(result.cache.find("uid=\"" + JOX::getProcessorClassId() + "\""), std::string::npos) << result.cache;
        EXPECT_NE(result.cache.find("name=\"vtCrestor\""), std::string::npos) << result.cache;
        EXPECT_NE(result.cache.find("vendor=\"Lorvenix\""), std::string::npos) << result.cache;
        EXPECT_NE(result.cache.find("category=\"Fx|Mastering\""), std::string::npos) << result.cache;
        EXPECT_NE(result.cache.find("version=\"19.0.5973\""), std::string::npos) << result.cache;
    }
}

TEST_P(Scanners, Vst2ScannerAcceptsTheVst2File)
{
    const ScanResult result = scan(kVst2Scanner, crestor::kVst2File, port());
    EXPECT_FALSE(result.run.timedOut);
    EXPECT_EQ(result.run.exitCode, 0) << result.run.output;
    EXPECT_NE(result.run.output.find("Found Plugin: 'eVtv' vtCrestor"), std::string::npos) << result.run.output;
    // The cache is searched for the id as a decimal number, hence std::to_string; the closing
    // quote keeps a longer number with the same leading digits from matching.
    EXPECT_NE(result.cache.find("id=\"" + std::to_string(JOX::Vst2UniqueId) + "\""), std::string::npos)
        << result.cache;
    EXPECT_NE(result.cache.find("creator=\"Lorvenix\""), std::string::npos) << result.cache;
}

INSTANTIATE_TEST_SUITE_P(Service, Scanners, testing::Values(ScanService::None, ScanService::Simulated),
                         vexo::test::plugin_files::scanServiceName);

} // namespace
