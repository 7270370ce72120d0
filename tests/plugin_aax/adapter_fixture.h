#pragma once
// An AAX build of the controller tests' product in this process: its
// effects described by the adapter's description code, instances in the
// AAX test host, a clock the tests step, and rows for the adapter's cases.

#include "test_clock.h"
#include "test_product.h"

#include <plugin_aax/describe.h>
#include <plugin_aax/generic_parameters.h>
#include <plugin_aax/gui_controller.h>

#include <plugin_model/iparam_mapper.h>

#include <test_support_aax/test_host.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vexo::test::aaxadapter {

/// Rows of the adapter's cases (ids 20..29), described on the product.
namespace Rows {
inline constexpr std::uint32_t Steps121 = 20;      // numeric, remote 0..120, int
inline constexpr std::uint32_t OneStep = 21;       // numeric, remote 0..0
inline constexpr std::uint32_t ThreeNames = 22;    // three value names
inline constexpr std::uint32_t FloatLevel = 23;    // precision 1, no mapper
inline constexpr std::uint32_t Duplicate = 24;     // short name of 20
inline constexpr std::uint32_t NotForHost = 25;    // host flag off
inline constexpr std::uint32_t Mapped = 26;        // int with a text mapper
inline constexpr std::uint32_t FirstMeter = 27;    // a host meter
inline constexpr std::uint32_t SecondMeter = 28;   // another host meter
} // namespace Rows

/// The product's record: layouts 0 (mono) and 2 (stereo single).
JOX::AAXProductRecord testRecord();
inline const std::string kMono = "test.lorvenix.aax.jox.test.mono";
inline const std::string kStereo = "test.lorvenix.aax.jox.test.stereo";

/// A mapper: plain = 15.8 x, text "12.50" for every value.
class FixedMapper : public JOX::IParamMapper {
public:
    double toPlain(double normalized, bool) const override { return 15.8 * normalized; }
    double toNormalized(double plain, bool) const override { return plain / 15.8; }
    bool hasText() const override { return text_ != nullptr; }
    void getTextFromPlain(double, std::string& text) const override
    {
        if (text_ != nullptr)
            text += text_;
    }
    std::unique_ptr<JOX::IParamMapper> clone() const override { return std::make_unique<FixedMapper>(*this); }
    explicit FixedMapper(const char* text = "12.50") : text_(text) {}

private:
    const char* text_;
};

/// Every test: the product's beans, the registration, instances on demand.
class AdapterTest : public ::testing::Test {
protected:
    explicit AdapterTest(ProductOptions options = productOptions());
    void SetUp() override;
    void TearDown() override;

    static ProductOptions productOptions();
    /// `layout` overrides the parameters object's layout code (default: 0
    /// for the mono effect, 2 for the stereo one).
    std::unique_ptr<aax::AaxInstance> makeInstance(const std::string& effect = kMono, bool automation = true,
                                                   std::int32_t layout = -1);
    /// The adapter's objects of `instance` (this process's classes).
    static JOX::AAXGenericParameters& parametersOf(aax::AaxInstance& instance);
    static JOX::AAXGUIController& controllerOf(aax::AaxInstance& instance);
    /// The core's value of `id` in `instance`.
    static double coreValue(aax::AaxInstance& instance, std::uint32_t id);

    SteppedClock clock;
    std::unique_ptr<TestProduct> product;
    aax::Registration registration;
};

} // namespace vexo::test::aaxadapter
