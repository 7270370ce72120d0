// Real Linux hosts' scanners load the product's plug-in files: each scan is
// its own process with a fresh data folder and cache, once with no local
// service and once with the simulated service answering.
#include "meldra_bundle_fixtures.h"

#include <products_meldra/meldra_classes.h>

#include <gtest/gtest.h>

#include <string>

namespace {

namespace meldra = vexo::test::meldra;

using vexo::test::plugin_files::ScanService;

class MeldraScanners : public vexo::test::plugin_files::ScannerTest {
protected:
    MeldraScanners() : ScannerTest(20, VEXO_TEST_SANITIZED) {}
};

TEST_P(MeldraScanners, Vst3ScannerAcceptsBothBundles)
{
    // The same processor id is expected from both bundles, so a host sees one plug-in whichever it
    // scans.
    for (const std::string& bundle : {meldra::kMeldraVst3Bundle, meldra::kMeldraVst2Bundle}) {
        const meldra::ScanResult result = meldra::scan(meldra::kVst3Scanner, bundle, port());
        // These checks don't stop the test, so a hang or a bad exit code still leaves the
        // scanner's output and cache to be reported.
        EXPECT_FALSE(result.run.timedOut) << bundle;
        EXPECT_EQ(result.run.exitCode, 0) << result.run.output;
        EXPECT_NE(result.run.output.find("Found Plugin: vtMeldra_16"), std::string::npos) << result.run.output;
        // Built from the id getter, so the expectation follows a change of id instead of holding a
        // second copy.
        EXPECT_NE(result.cache.find("uid=\"" + JOX::getProcessorClassId() + "\""), std::string::npos) << result.cache;
        EXPECT_NE(result.cache.find("name=\"vtMeldra_16\""), std::string::npos) << result.cache;
        EXPECT_NE(result.cache.find("vendor=\"Lorvenix\""), std::string::npos) << result.cache;
        EXPECT_NE(result.cache.find("category=\"Fx\""), std::string::npos) << result.cache;
    }
}

TEST_P(MeldraScanners, Vst2ScannerAcceptsTheVst2File)
{
    const meldra::ScanResult result = meldra::scan(meldra::kVst2Scanner, meldra::kMeldraVst2File, port());
    EXPECT_FALSE(result.run.timedOut);
    EXPECT_EQ(result.run.exitCode, 0) << result.run.output;
    EXPECT_NE(result.run.output.find("vtMeldra_16"), std::string::npos) << result.run.output;
    // This cache is searched for the id in decimal, hence to_string on the integer constant.
    EXPECT_NE(result.cache.find("id=\"" + std::to_string(JOX::Vst2UniqueId) + "\""), std::string::npos)
        << result.cache;
    EXPECT_NE(result.cache.find("creator=\"Lorvenix\""), std::string::npos) << result.cache;
    EXPECT_NE(result.cache.find("category=\"Effect\""), std::string::npos) << result.cache;
}

// Runs both tests above once per service state, four runs in all; the last argument names each run
// after its state.
INSTANTIATE_TEST_SUITE_P(Service, MeldraScanners, testing::Values(ScanService::None, ScanService::Simulated),
                         vexo::test::plugin_files::scanServiceName);

} // namespace
