// The bean registry of a plug-in build.
#include <plugin_model/app_context.h>
#include <plugin_model/ifactory.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/iplugin_generic_param_config.h>
#include <plugin_model/plugin_generic_param_config.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace JOX;

// Adds one to the caller's counter from its destructor, which shows a test when the registry frees
// a bean.
struct Counted {
    explicit Counted(int& counter)
        : deletions(counter)
    {
    }
    virtual ~Counted() { ++deletions; }
    int& deletions;
};

class AppContextTest : public ::testing::Test {
protected:
    AppContext context; // a registry of its own; the process-wide one is not touched
};

TEST_F(AppContextTest, ReplacingAKeyDeletesTheFirstBean)
{
    int deleted = 0;
    context.registerBean<Counted>("K", std::make_unique<Counted>(deleted));
    auto second = std::make_unique<Counted>(deleted);
    // Noted before the move, which leaves second null.
    Counted* secondPointer = second.get();
    context.registerBean<Counted>("K", std::move(second));
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(context.getBean<Counted>("K"), secondPointer);
    context.clear();
    // clear frees the replacement as well, which shows that the registry had taken ownership of
    // it.
    EXPECT_EQ(deleted, 2);
}

TEST_F(AppContextTest, TypeMismatchNamesBothTypesAndKeepsTheBean)
{
    context.registerBean<IPluginGenericParamConfig>(BeanKeys::GenericParams,
                                                    std::make_unique<PluginGenericParamConfig>());
    // Caught by hand because the message is checked too; FAIL covers the case where nothing is
    // thrown.
    try {
        context.getBean<IFactory<IParamContainer>>(BeanKeys::GenericParams);
        FAIL() << "expected a mismatch";
    } catch (const std::runtime_error& e) {
        const std::string text = e.what();
        // With start position 0, rfind can match just at the beginning, so this tests for a
        // prefix.
        EXPECT_EQ(text.rfind(std::string(BeanKeys::GenericParams) + ": requested type (", 0), 0u) << text;
        EXPECT_NE(text.find(typeid(IFactory<IParamContainer>).name()), std::string::npos) << text;
        EXPECT_NE(text.find(") is different than  registered type ("), std::string::npos) << text;
        EXPECT_NE(text.find(typeid(IPluginGenericParamConfig).name()), std::string::npos) << text;
    }
    EXPECT_NE(context.getBean<IPluginGenericParamConfig>(BeanKeys::GenericParams), nullptr);
    // On a wrong type findBean returns null where getBean throws, and neither removes the bean.
    EXPECT_EQ(context.findBean<IFactory<IParamContainer>>(BeanKeys::GenericParams), nullptr);
}

TEST_F(AppContextTest, ClearForgetsEverythingAndRegistrationWorksAgain)
{
    int deleted = 0;
    context.registerBean<Counted>("A", std::make_unique<Counted>(deleted));
    context.clear();
    // The inner catch checks the text and rethrows, so that EXPECT_THROW still sees the exception
    // and can check its type.
    EXPECT_THROW(
        {
            try {
                context.getBean<Counted>("A");
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "bean_not_found: A");
                throw;
            }
        },
        std::runtime_error);
    context.registerBean<Counted>("A", std::make_unique<Counted>(deleted));
    EXPECT_NE(context.getBean<Counted>("A"), nullptr);
}

TEST_F(AppContextTest, NullBeanIsRefusedAndKeepsThePreviousOne)
{
    int deleted = 0;
    context.registerBean<Counted>("A", std::make_unique<Counted>(deleted));
    Counted* first = context.getBean<Counted>("A");
    // A null must be rejected before the old bean is given up. The unchanged pointer and the count
    // of 0 show together that the first one was neither replaced nor deleted.
    EXPECT_THROW(context.registerBean<Counted>("A", nullptr), std::invalid_argument);
    EXPECT_EQ(context.getBean<Counted>("A"), first);
    EXPECT_EQ(deleted, 0);
}

TEST(AppContext, ProcessInstanceIsShared)
{
    // get gives a reference and getInstance a pointer; both must lead to one object, or beans
    // registered through one would be missing through the other.
    EXPECT_EQ(&AppContext::get(), AppContext::getInstance());
}

} // namespace
