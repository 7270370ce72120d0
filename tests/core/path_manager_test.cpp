#include <core/file/path_manager.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

// Sets or clears environment variables for one test and restores them.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

struct EnvCase {
    const char* name;
    std::optional<std::string> dataDir;
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    std::string expected;
};

class DataFolderFromEnvironment : public ::testing::TestWithParam<EnvCase> {};

TEST_P(DataFolderFromEnvironment, FollowsThePrecedence)
{
    const EnvCase& c = GetParam();
    ScopedEnv a("VEXO_DATA_DIR", c.dataDir);
    ScopedEnv b("XDG_DATA_HOME", c.xdg);
    ScopedEnv h("HOME", c.home);
    EXPECT_EQ(JOX::PathManager::dataFolderFromEnvironment(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataFolderFromEnvironment,
    ::testing::Values(EnvCase{"ExplicitFolderWins", "/d/vexo", "/x", "/h", "/d/vexo/"},
                      EnvCase{"ExplicitFolderKeepsItsSlash", "/d/vexo/", std::nullopt, "/h", "/d/vexo/"},
                      EnvCase{"XdgDataHome", std::nullopt, "/x/data", "/h", "/x/data/Lorvenix/"},
                      EnvCase{"RelativeXdgIsIgnored", std::nullopt, "rel", "/h", "/h/.local/share/Lorvenix/"},
                      EnvCase{"Home", std::nullopt, std::nullopt, "/home/u", "/home/u/.local/share/Lorvenix/"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PathManager, ResolvesRelativePathsBelowTheBase)
{
    const JOX::PathManager paths("/data/Lorvenix");
    EXPECT_EQ(paths.getBasePath(), "/data/Lorvenix/");
    EXPECT_EQ(paths.getPath(""), "/data/Lorvenix/");
    EXPECT_EQ(paths.getPath("logs/"), "/data/Lorvenix/logs/");
    EXPECT_EQ(paths.getPath("config\\joxconfig.xml"), "/data/Lorvenix/config/joxconfig.xml");
    EXPECT_EQ(paths.getDeployBinPath("fw.hex", "acme"), "/data/Lorvenix/deploy/bin/acme/fw.hex");
    EXPECT_EQ(paths.getDeployConfigPath("a.xml", "unit"), "/data/Lorvenix/deploy/config/unit/a.xml");
    EXPECT_EQ(paths.getProgramPath(), "/data/Lorvenix/bin/VexoManager");
}

TEST(PathManager, SingletonUsesTheTestDataFolder)
{
    std::string expected = std::getenv("VEXO_DATA_DIR");
    if (expected.back() != '/')
        expected += '/';
    EXPECT_EQ(JOX::PathManager::getInstance()->getBasePath(), expected);
}

} // namespace
