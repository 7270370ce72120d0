/*
 * Checks how an address is turned into the path of the module that contains it: the program for
 * its own code, the shared library for a loaded plug-in, and an empty string for memory in
 * neither. The plug-in is a probe library, loaded once by absolute and once by relative name,
 * which reports its own path through an exported function.
 */
#include <os/module_path.h>
#include <os/shared_library.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using vexo::os::SharedLibrary;

TEST(ModulePath, InTheProgramIsTheProgram)
{
    // The kernel's link to the running program serves as an independent reference.
    const std::string program = fs::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(vexo::os::programPath(), program);
    EXPECT_EQ(vexo::os::thisModulePath(), program);
}

TEST(ModulePath, AddressesOutsideEveryModuleHaveNone)
{
    const auto onHeap = std::make_unique<int>(1);
    int onStack = 0;
    EXPECT_EQ(vexo::os::modulePathOf(nullptr), "");
    EXPECT_EQ(vexo::os::modulePathOf(onHeap.get()), "");
    EXPECT_EQ(vexo::os::modulePathOf(&onStack), "");
}

// How the host names the plug-in when it loads it.
struct LoadCase {
    const char* name;
    bool relative;
};

class PluginModulePath : public testing::TestWithParam<LoadCase> {};

TEST_P(PluginModulePath, NamesThePluginNotTheProgram)
{
    const fs::path probe = VEXO_OS_MODULE_PROBE;
    const fs::path startFolder = fs::current_path();
    std::string loadAs = probe.string();
    if (GetParam().relative) {
        // A relative name is resolved against the working folder, and the leading "./" keeps the
        // loader from searching its library folders instead.
        fs::current_path(probe.parent_path());
        loadAs = "./" + probe.filename().string();
    }
    auto library = SharedLibrary::open(loadAs);
    // The host may change its working folder after loading.
    fs::current_path(startFolder.root_path());
    const bool loaded = library.loaded();
    // Restored before the ASSERT, which could otherwise return and leave later tests in the root
    // folder.
    fs::current_path(startFolder);
    ASSERT_TRUE(loaded) << library.error();

    auto* probeThisModulePath = library.function<const char*()>("probeThisModulePath");
    ASSERT_NE(probeThisModulePath, nullptr) << library.error();
    const fs::path reported = probeThisModulePath();
    EXPECT_TRUE(reported.is_absolute()) << reported;
    // Compares the files themselves, because the two paths may be spelled differently.
    EXPECT_TRUE(fs::equivalent(reported, probe)) << reported;

    const void* marker = library.symbol("probeMarker");
    ASSERT_NE(marker, nullptr) << library.error();
    // The address of a variable must lead to the same module as the code does.
    EXPECT_EQ(fs::path(vexo::os::modulePathOf(marker)), reported);

    // With the plug-in still loaded, the same call made from the program has to name the program.
    EXPECT_EQ(vexo::os::thisModulePath(), vexo::os::programPath());
}

INSTANTIATE_TEST_SUITE_P(Loads, PluginModulePath,
                         testing::Values(LoadCase{"ByAbsolutePath", false}, LoadCase{"ByRelativePath", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
