// A vtCrestor file and a vtMeldra file loaded in one process: each library
// keeps its own copy of the core services, so each instance shows its own
// product's table.
#include "meldra_bundle_fixtures.h"

#include <test_support/log_capture.h>

#include <vst3/iedit_controller.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace Steinberg;
using vexo::test::vst3::PluginInstance;
using vexo::test::vst3::Vst3Module;
namespace meldra = vexo::test::meldra;

// Loads both plug-in bundles into this process, creates one instance of each and reads the
// parameter table that each instance's edit controller reports. viewOf reduces such a table to the
// number of product parameters and the title of parameter 0. Both instances exist before either
// table is read, so a table shared by the two libraries would show up as a wrong count or title.
struct ProductView {
    std::size_t productParams = 0;
    std::string firstName;
};

ProductView viewOf(Vst::IEditController& controller)
{
    ProductView view;
    for (int32 i = 0; i < controller.getParameterCount(); ++i) {
        Vst::ParameterInfo info{};
        if (controller.getParameterInfo(i, info) != kResultOk || (info.id >= 50 && info.id < 2000))
            continue;
        // Ids are channel times 2000 plus row, and rows below 50 count as product parameters: 2009
        // gives row 9 and counts, 2052 gives row 52 and does not.
        if (info.id % 2000 < 50)
            ++view.productParams;
        if (info.id == 0) {
            for (const char16_t ch : info.title) {
                if (ch == 0)
                    break;
                view.firstName += static_cast<char>(ch);
            }
        }
    }
    return view;
}

TEST(MeldraBesideCrestor, EachLibraryKeepsItsOwnTable)
{
    vexo::test::LogCapture log;
    Vst3Module crestorModule(VEXO_TEST_CRESTOR_VST3_BUNDLE);
    ASSERT_TRUE(crestorModule.loaded()) << crestorModule.error();
    Vst3Module meldraModule(meldra::kMeldraVst3Bundle);
    ASSERT_TRUE(meldraModule.loaded()) << meldraModule.error();

    const auto crestorClass = crestorModule.classIdOf("Audio Module Class");
    ASSERT_TRUE(crestorClass.has_value());
    // Declared after the modules, the instances are destroyed before the module objects they were
    // created from.
    auto crestor = std::make_unique<PluginInstance>(crestorModule, *crestorClass);
    ASSERT_TRUE(crestor->ready()) << crestor->error();
    auto meldraInstance = std::make_unique<PluginInstance>(meldraModule, meldra::meldraProcessorClass());
    ASSERT_TRUE(meldraInstance->ready()) << meldraInstance->error();

    const ProductView c = viewOf(*crestor->controller());
    const ProductView m = viewOf(*meldraInstance->controller());
    EXPECT_EQ(c.productParams, 32u);
    EXPECT_EQ(c.firstName, "Bypass");
    // 9 master-section rows on the first channel, 10 per channel on all 16.
    EXPECT_EQ(m.productParams, 9u + 10u * 16u);
    // rfind with start 0 is a prefix test, so a title that continues after "Width" also passes.
    EXPECT_EQ(m.firstName.rfind("Width", 0), 0u) << m.firstName;
}

} // namespace
