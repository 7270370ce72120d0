// The product's plug-in files keep working when copied out of the build
// tree, as users install them: each carries the libraries of this build it
// needs (the window library and the unit runtime) and finds them relative
// to itself. A copy in a folder outside the build tree names no absolute
// path in any RUNPATH, loads in a process with an empty LD_LIBRARY_PATH
// (with its own copies of the libraries), and real hosts' scanners find it.
#include "bundle_fixtures.h"

#include <test_support/elf_dynamic.h>
#include <test_support/run_program.h>
#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace crestor = vexo::test::crestor;

const std::string kBuildDir = VEXO_TEST_BUILD_DIR;
const std::string kLibraryDir = VEXO_TEST_LIBRARY_DIR;
const std::string kVst2Libraries = VEXO_TEST_CRESTOR_VST2_LIBS;

/// Our libraries every build of the product needs.
const char* const kCarried[] = {"libJOXRuntime.so", "libframe_view.so"};

std::string leaf(const std::string& path)
{
    return fs::path(path).filename().string();
}

/// One plug-in file as users copy it: every path but `sources` is relative
/// to the folder the copy lands in.
struct Deliverable {
    const char* name;
    std::vector<std::string> sources; // files and folders copied side by side
    std::string scanned;              // what a host's scanner is given
    std::string binary;               // the plug-in's shared object
    std::string libraries;            // the folder of the libraries it carries
    std::string runpath;              // the RUNPATH that finds them
    const char* scanner;
    std::string found; // the scanner's report of the plug-in
    std::vector<std::string> symbols;
};

std::vector<Deliverable> deliverables()
{
    const std::vector<std::string> vst3 = {"GetPluginFactory", "ModuleEntry", "ModuleExit"};
    std::vector<std::string> vst2 = vst3;
    vst2.push_back("VSTPluginMain");
    auto bundle = [](const char* name, const std::string& source, const std::vector<std::string>& symbols) {
        const std::string binary = vexo::test::vst3::bundleBinaryPath(leaf(source));
        return Deliverable{name,    {source},  leaf(source), binary, fs::path(binary).parent_path().string(),
                           "$ORIGIN", crestor::kVst3Scanner, "Found Plugin: vtCrestor", symbols};
    };
    return {
        bundle("Vst3Only", crestor::kVst3Bundle, vst3),
        bundle("Vst3AndVst2", crestor::kVst2Bundle, vst2),
        Deliverable{"Vst2File", {crestor::kVst2File, kVst2Libraries}, leaf(crestor::kVst2File),
                    leaf(crestor::kVst2File), leaf(kVst2Libraries), "$ORIGIN/" + leaf(kVst2Libraries),
                    crestor::kVst2Scanner, "Found Plugin: 'eVtv' vtCrestor", vst2},
    };
}

/// Whether `path` lies in `folder` (both as the file system resolves them).
bool inside(const std::string& path, const std::string& folder)
{
    const std::string p = fs::weakly_canonical(path).string() + "/";
    const std::string f = fs::weakly_canonical(folder).string() + "/";
    return p.compare(0, f.size(), f) == 0;
}

/// A temporary folder's parent outside the build tree (the tests' own
/// $TMPDIR lies inside it).
std::string outsideTheBuildTree()
{
    for (const char* candidate : {"/tmp", "/var/tmp"})
        if (fs::is_directory(candidate) && !inside(candidate, kBuildDir))
            return candidate;
    return "/tmp";
}

class Relocated : public testing::TestWithParam<Deliverable> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(inside(copy_.path(), kBuildDir)) << copy_.path();
        for (const std::string& source : GetParam().sources) {
            std::error_code ec;
            fs::copy(source, copy_.path() + leaf(source), fs::copy_options::recursive, ec);
            ASSERT_FALSE(ec) << source << ": " << ec.message();
        }
    }
    std::string path(const std::string& relative) const { return copy_.path() + relative; }

    vexo::test::TempFolder copy_{outsideTheBuildTree()};
};

TEST_P(Relocated, FindsTheLibrariesItCarriesBesideItselfAndNothingByAnAbsolutePath)
{
    const Deliverable& d = GetParam();
    std::string error;
    std::size_t objects = 0;
    for (const auto& entry : fs::recursive_directory_iterator(copy_.path())) {
        if (!entry.is_regular_file() || entry.path().extension() != ".so")
            continue;
        ++objects;
        const auto dynamic = vexo::test::readElfDynamic(entry.path().string(), error);
        ASSERT_TRUE(dynamic) << error;
        for (const auto* list : {&dynamic->runpath, &dynamic->rpath})
            for (const std::string& folder : *list)
                EXPECT_EQ(folder.rfind("$ORIGIN", 0), 0u) << entry.path() << " searches " << folder;
    }
    EXPECT_EQ(objects, 1 + std::size(kCarried));

    const auto plugin = vexo::test::readElfDynamic(path(d.binary), error);
    ASSERT_TRUE(plugin) << error;
    EXPECT_EQ(plugin->runpath, std::vector<std::string>{d.runpath});
    EXPECT_TRUE(plugin->rpath.empty());
    for (const char* library : kCarried) {
        EXPECT_NE(std::find(plugin->needed.begin(), plugin->needed.end(), library), plugin->needed.end()) << library;
        const std::string carried = path(d.libraries + "/" + library);
        const auto dynamic = vexo::test::readElfDynamic(carried, error);
        ASSERT_TRUE(dynamic) << error;
        // Found by this name, the library is loaded once per process for
        // every plug-in and the host that links it.
        EXPECT_EQ(dynamic->soname, library);
        // A rebuild of the library is copied again.
        EXPECT_TRUE(vexo::test::readTextFile(carried) == vexo::test::readTextFile(kLibraryDir + "/" + library))
            << carried << " differs from the build's " << library;
    }
}

TEST_P(Relocated, LoadsWithItsOwnLibrariesInAProcessWithoutLibraryPath)
{
    const Deliverable& d = GetParam();
    std::vector<std::string> argv = {VEXO_TEST_LOAD_MODULE, path(d.binary)};
    argv.insert(argv.end(), d.symbols.begin(), d.symbols.end());
    const auto run = vexo::test::runProgram(argv, {"LD_LIBRARY_PATH="}, std::chrono::seconds(120));
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const char* library : kCarried)
        EXPECT_NE(run.output.find("object " + path(d.libraries + "/" + library) + "\n"), std::string::npos)
            << run.output;
    for (const std::string& symbol : d.symbols)
        EXPECT_NE(run.output.find("symbol " + symbol + "\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(kBuildDir + "/"), std::string::npos) << "loaded from the build tree:\n" << run.output;
}

TEST_P(Relocated, TheHostsScannerFindsThePlugIn)
{
    if (const std::string why = crestor::scannersUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    const Deliverable& d = GetParam();
    const crestor::ScanResult result = crestor::scan(d.scanner, path(d.scanned));
    EXPECT_FALSE(result.run.timedOut);
    EXPECT_EQ(result.run.exitCode, 0) << result.run.output;
    EXPECT_NE(result.run.output.find(d.found), std::string::npos) << result.run.output;
    EXPECT_NE(result.cache.find("vtCrestor"), std::string::npos) << result.cache;
}

INSTANTIATE_TEST_SUITE_P(Deliverables, Relocated, testing::ValuesIn(deliverables()),
                         [](const auto& info) { return std::string(info.param.name); });

// Every file of the product loaded into one host process that links none
// of our libraries: each finds its libraries in its own folder, yet the
// process holds one window library and one unit runtime (found again by
// their SONAMEs), which counts the setups of all the plug-ins.
TEST(RelocatedTogether, AllFilesInOneProcessShareOneCopyOfEachLibrary)
{
    vexo::test::TempFolder copy(outsideTheBuildTree());
    std::vector<std::string> argv = {VEXO_TEST_LOAD_MODULE};
    for (const Deliverable& d : deliverables()) {
        for (const std::string& source : d.sources) {
            std::error_code ec;
            fs::copy(source, copy.path() + leaf(source), fs::copy_options::recursive, ec);
            ASSERT_FALSE(ec) << source << ": " << ec.message();
        }
        argv.push_back(copy.path() + d.binary);
        argv.push_back("GetPluginFactory");
    }
    const auto run = vexo::test::runProgram(argv, {"LD_LIBRARY_PATH="}, std::chrono::seconds(120));
    EXPECT_FALSE(run.timedOut);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* library : kCarried) {
        std::size_t loaded = 0;
        for (std::size_t at = run.output.find("object "); at != std::string::npos;
             at = run.output.find("object ", at + 1)) {
            const std::string line = run.output.substr(at, run.output.find('\n', at) - at);
            if (leaf(line) == library)
                ++loaded;
        }
        EXPECT_EQ(loaded, 1u) << library << " in\n" << run.output;
    }
}

// VST2 hosts load every shared object in their folders: beside the VST2
// file lies no other shared object than the products' VST2 plug-ins (each
// with its VST2 entry), its libraries stay in its own folder.
TEST(Vst2Folder, HoldsNoSharedObjectButThePlugIn)
{
    bool found = false;
    for (const auto& entry : fs::directory_iterator(fs::path(crestor::kVst2File).parent_path())) {
        if (entry.is_regular_file() && entry.path().extension() == ".so") {
            found = found || entry.path().filename() == leaf(crestor::kVst2File);
            auto plugin = vexo::os::SharedLibrary::open(entry.path().string());
            ASSERT_TRUE(plugin.loaded()) << plugin.error();
            EXPECT_NE(plugin.symbol("VSTPluginMain"), nullptr) << entry.path() << " is not a VST2 plug-in";
        }
    }
    EXPECT_TRUE(found);
}

// The check of the RUNPATHs above can fail: a test program of this build
// finds the build's libraries by an absolute path.
TEST(ElfDynamic, ReadsTheBuildTreePathOfATestProgram)
{
    std::string error;
    const auto self = vexo::test::readElfDynamic("/proc/self/exe", error);
    ASSERT_TRUE(self) << error;
    EXPECT_NE(std::find(self->runpath.begin(), self->runpath.end(), kLibraryDir), self->runpath.end());
    EXPECT_NE(std::find(self->needed.begin(), self->needed.end(), "libJOXRuntime.so"), self->needed.end());
    EXPECT_FALSE(vexo::test::readElfDynamic(crestor::kVst3Bundle + "/Contents", error)) << "a folder is no object";
    EXPECT_NE(error.find("not a 64-bit x86-64 ELF file"), std::string::npos) << error;
}

} // namespace
