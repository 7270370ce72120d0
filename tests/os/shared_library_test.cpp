/*
 * Checks how SharedLibrary reports failed loads and lookups, and who owns the handle after a move
 * or a close. Failures come back as an unloaded object or a null pointer plus an error text, so
 * the tests read loaded(), symbol() and error() together.
 */
#include <os/shared_library.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using vexo::os::SharedLibrary;

TEST(SharedLibrary, LoadFailuresCarryTheLoadersText)
{
    vexo::test::TempFolder folder;
    const std::string notALibrary = folder.path() + "plain.so";
    { std::ofstream(notALibrary) << "not a shared library\n"; }

    struct Case {
        std::string path;
        std::string expectedText;
    };
    const Case cases[] = {
        {folder.path() + "missing.so", "No such file"},
        {notALibrary, "plain.so"},
        {"", "no library"},
    };
    for (const auto& c : cases) {
        auto library = SharedLibrary::open(c.path);
        EXPECT_FALSE(library.loaded()) << c.path;
        // Only a fragment is compared, since the rest of the message is the loader's own wording.
        EXPECT_NE(library.error().find(c.expectedText), std::string::npos) << library.error();
        EXPECT_EQ(library.symbol("anything"), nullptr);
    }
}

TEST(SharedLibrary, FindsExportedSymbolsAndReportsMissingOnes)
{
    auto library = SharedLibrary::open(VEXO_OS_MODULE_PROBE);
    ASSERT_TRUE(library.loaded()) << library.error();
    EXPECT_TRUE(library.error().empty());
    EXPECT_NE(library.function<const char*()>("probeThisModulePath"), nullptr);

    EXPECT_EQ(library.symbol("noSuchSymbol"), nullptr);
    // A failed lookup fills the error text that was empty after loading, and it names the symbol.
    EXPECT_NE(library.error().find("noSuchSymbol"), std::string::npos) << library.error();
}

TEST(SharedLibrary, OwnershipMovesAndCloseUnloads)
{
    auto first = SharedLibrary::open(VEXO_OS_MODULE_PROBE);
    ASSERT_TRUE(first.loaded()) << first.error();
    SharedLibrary second = std::move(first);
    // Reading the moved-from object is intended: it must report itself as unloaded, so that only
    // one object owns the handle.
    EXPECT_FALSE(first.loaded());
    EXPECT_TRUE(second.loaded());
    EXPECT_NE(second.symbol("probeMarker"), nullptr);
    EXPECT_TRUE(second.close());
    EXPECT_FALSE(second.loaded());
    // After close() a lookup gives null, not an address inside the unloaded library.
    EXPECT_EQ(second.symbol("probeMarker"), nullptr);
}

} // namespace
