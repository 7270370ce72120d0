// What the plug-in helper tells about the product from its registered beans.
#include <plugin_link/plugin_helper.h>

#include <plugin_model/app_context.h>
#include <plugin_model/connection_param_container.h>
#include <plugin_model/copy_factory.h>
#include <plugin_model/plugin_generic_param_config.h>

#include <core/logger/log_levels.h>
#include <test_support/log_capture.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using JOX::AppContext;
using JOX::BeanKeys::GenericParams;
using JOX::BeanKeys::ParamContainer;
namespace Helper = JOX::PluginHelper;
using vexo::test::LogCapture;

/// Generic settings with every queried setting changed.
class ProductSettings : public JOX::PluginGenericParamConfig {
public:
    std::uint8_t isMultiChannelUnit() const override { return 1; }
    // The two ids differ from each other and from 255, so a helper that mixed them up or fell back
    // to its default would show.
    std::uint8_t getGainModeParamA() const override { return 7; }
    std::uint8_t getGainModeParamB() const override { return 9; }
    std::uint8_t getForwardMetersToHost() const override { return 1; }
};

/// Containers the helper has to make itself (no prototype), counted.
struct Counts {
    int made = 0;
    int deleted = 0;
};

// The tally lives outside the container because it is read after the container is gone. The
// `Counts` object must therefore outlive each container made with it.
class CountedContainer : public JOX::ConnectionParamContainer {
public:
    CountedContainer(bool virtualChannel, Counts& counts)
        : JOX::ConnectionParamContainer(JOX::ConnectionParamOptions{virtualChannel, false}, 1)
        , counts_(counts)
    {
        ++counts_.made;
    }
    ~CountedContainer() override { ++counts_.deleted; }

private:
    Counts& counts_;
};

// A factory that builds a fresh container on each call, or returns null when `makes_` is off. The
// null answer drives the helper into its "Can't get param container!" branch, which a missing bean
// does not reach.
class MakingFactory : public JOX::IFactory<JOX::IParamContainer> {
public:
    MakingFactory(bool virtualChannel, bool makes, Counts& counts)
        : virtualChannel_(virtualChannel), makes_(makes), counts_(counts)
    {
    }
    std::unique_ptr<JOX::IParamContainer> create() override
    {
        if (!makes_)
            return nullptr;
        return std::make_unique<CountedContainer>(virtualChannel_, counts_);
    }

private:
    bool virtualChannel_;
    bool makes_;
    Counts& counts_;
};

// The application context is one shared object, so the fixture empties it on both sides of a test.
// Without that, a bean registered in one test would answer the queries of the next.
class PluginHelperTest : public ::testing::Test {
protected:
    PluginHelperTest() { AppContext::get().clear(); }
    ~PluginHelperTest() override { AppContext::get().clear(); }

    /// Lines at `level` containing `text` logged since the test began.
    std::size_t logged(int level, const std::string& text) const
    {
        auto lines = log.defaultLines();
        // Drops what was captured before the mark. The `min` keeps the erase inside the vector
        // should fewer lines come back than the mark counted, since an iterator past the end is
        // undefined behaviour.
        lines.erase(lines.begin(), lines.begin() + static_cast<long>(std::min(mark, lines.size())));
        return LogCapture::count(lines, level, text);
    }

    LogCapture log;
    // Has to stay below `log`: members are initialised in the order they are declared, and this
    // one reads the capture.
    std::size_t mark = log.defaultLines().size();
};

TEST_F(PluginHelperTest, WithoutGenericSettingsEachQueryWarnsAndAnswersNo)
{
    // Starts at a value other than 255, so the check proves that the helper wrote the id even
    // though it returned false. It is reset before the second query for the same reason.
    std::uint8_t id = 0;
    EXPECT_FALSE(Helper::isMultiChannelUnit());
    EXPECT_FALSE(Helper::getGainModeParamId(id));
    EXPECT_EQ(id, 255);
    id = 0;
    EXPECT_FALSE(Helper::getGainModeParamId2(id));
    EXPECT_EQ(id, 255);
    std::uint8_t forward = 1;
    // Unlike the id queries, this one returns true without settings; the "no" is in the output
    // value, which goes from 1 to 0.
    EXPECT_TRUE(Helper::getForwardMetersToHost(forward));
    // One warning for each of the four queries above, so none of them fails silently or logs
    // twice.
    EXPECT_EQ(forward, 0);
    EXPECT_EQ(logged(JOX::LogLevel::Warning,
                     "OPTIONAL PARAM NOT DEFINED...Exception: bean_not_found: JOX_GLOBAL_GENERIC_PARAMS_ID"),
              4U);
}

TEST_F(PluginHelperTest, GenericSettingsOfAnotherTypeCountAsMissing)
{
    // The key is right but the bean is registered as another interface, so the lookup fails on the
    // type. The helper must treat that like a missing bean: false, 255 and one warning.
    AppContext::get().registerBean<JOX::IParamContainer>(
        GenericParams, std::make_unique<JOX::ConnectionParamContainer>(JOX::ConnectionParamOptions{}, 1));
    std::uint8_t id = 0;
    EXPECT_FALSE(Helper::getGainModeParamId(id));
    EXPECT_EQ(id, 255);
    EXPECT_EQ(logged(JOX::LogLevel::Warning, "OPTIONAL PARAM NOT DEFINED...Exception: "), 1U);
}

TEST_F(PluginHelperTest, GenericSettingsAnswerEachQuery)
{
    AppContext::get().registerBean<JOX::IPluginGenericParamConfig>(
        GenericParams, std::make_unique<JOX::PluginGenericParamConfig>());
    std::uint8_t a = 0, b = 0, forward = 1;
    EXPECT_FALSE(Helper::isMultiChannelUnit());
    // True here means that the settings were found, not that an id is configured: the default
    // settings answer 255, the same number the failing query leaves behind.
    EXPECT_TRUE(Helper::getGainModeParamId(a));
    EXPECT_TRUE(Helper::getGainModeParamId2(b));
    EXPECT_TRUE(Helper::getForwardMetersToHost(forward));
    EXPECT_EQ(a, 255);
    EXPECT_EQ(b, 255);
    EXPECT_EQ(forward, 0);

    // A second registration under the same key takes the place of the first, as the new answers 7,
    // 9 and 1 show.
    AppContext::get().registerBean<JOX::IPluginGenericParamConfig>(GenericParams,
                                                                   std::make_unique<ProductSettings>());
    EXPECT_TRUE(Helper::isMultiChannelUnit());
    EXPECT_TRUE(Helper::getGainModeParamId(a));
    EXPECT_TRUE(Helper::getGainModeParamId2(b));
    EXPECT_TRUE(Helper::getForwardMetersToHost(forward));
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 9);
    EXPECT_EQ(forward, 1);
    EXPECT_EQ(logged(JOX::LogLevel::Warning, "OPTIONAL PARAM NOT DEFINED"), 0U);
}

TEST_F(PluginHelperTest, TheVirtualChannelParameterMakesAMultichannelPlugin)
{
    // Both answers run in one test, each pass replacing the factory of the one before. The log
    // totals after the loop thus cover two queries: one line for each answer and two for the
    // factory lookup.
    for (const bool virtualChannel : {true, false}) {
        AppContext::get().registerBean<JOX::IFactory<JOX::IParamContainer>>(
            ParamContainer, std::make_unique<JOX::CopyFactory<JOX::IParamContainer, JOX::ConnectionParamContainer>>(
                                std::make_unique<JOX::ConnectionParamContainer>(
                                    JOX::ConnectionParamOptions{virtualChannel, false}, 1)));
        EXPECT_EQ(Helper::isMultichannelPlugin(), virtualChannel);
    }
    EXPECT_EQ(logged(JOX::LogLevel::Info, "Virtual channel configured...This is multichannel plugin."), 1U);
    EXPECT_EQ(logged(JOX::LogLevel::Info, "Virtual channel not configured, this is NOT multichannel plugin."), 1U);
    EXPECT_EQ(logged(JOX::LogLevel::Debug, "Container factory retrieved..."), 2U);
}

TEST_F(PluginHelperTest, AContainerMadeForTheQuestionIsDeletedWhateverTheAnswer)
{
    for (const bool virtualChannel : {true, false}) {
        // Fresh for each pass, so exactly one container made and one deleted is checked for the
        // true and the false answer separately.
        Counts counts;
        AppContext::get().registerBean<JOX::IFactory<JOX::IParamContainer>>(
            ParamContainer, std::make_unique<MakingFactory>(virtualChannel, true, counts));
        EXPECT_EQ(Helper::isMultichannelPlugin(), virtualChannel);
        EXPECT_EQ(counts.made, 1);
        EXPECT_EQ(counts.deleted, 1);
    }
    EXPECT_EQ(logged(JOX::LogLevel::Debug, "Container created..."), 2U);
}

TEST_F(PluginHelperTest, WithoutAContainerThePluginIsNotMultichannel)
{
    // Three ways to have no container follow: nothing registered, a factory that returns null, and
    // a bean of another type. Each must answer false and log an error.
    EXPECT_FALSE(Helper::isMultichannelPlugin());
    EXPECT_EQ(logged(JOX::LogLevel::Error, "Exception: bean_not_found: JOX_GLOBAL_PARAM_CONTAINER_ID"), 1U);

    Counts counts;
    AppContext::get().registerBean<JOX::IFactory<JOX::IParamContainer>>(
        ParamContainer, std::make_unique<MakingFactory>(true, false, counts));
    EXPECT_FALSE(Helper::isMultichannelPlugin());
    EXPECT_EQ(logged(JOX::LogLevel::Error, "Can't get param container!"), 1U);

    AppContext::get().registerBean<JOX::IPluginGenericParamConfig>(
        ParamContainer, std::make_unique<JOX::PluginGenericParamConfig>());
    EXPECT_FALSE(Helper::isMultichannelPlugin()) << "a bean of another type";
    // Two in total, from the missing bean and the bean of another type; the null container logs
    // its own message without "Exception: ".
    EXPECT_EQ(logged(JOX::LogLevel::Error, "Exception: "), 2U);
}

} // namespace
