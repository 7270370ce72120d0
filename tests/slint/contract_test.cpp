// The contract test: each stand-in class against the root it stands for,
// each root in its own file (a file's exported globals attach to all of its
// components). The checker itself is held against tables with one fault.
#include "test_root.h"

#include <test_support_slint/slint_contract.h>
#include <test_support_slint/slint_screen.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using vexo::test::contractDifferences;
using vexo::test::DeviceRow;
using vexo::test::fieldsOf;
using vexo::test::StructFields;
using vexo::test::TestRoot;

// One difference per line, so a failed expectation prints the whole list and not just that it
// wasn't empty.
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

TEST(Contract, TestRootMatchesItsMarkup)
{
    // Declared before the root, so it is destroyed after it.
    vexo::test::RecordingPlatform platform;
    auto root = TestRoot::create();
    // The API table names DeviceRow only as a type text, so the struct's field names are handed
    // over beside it.
    const auto differences = contractDifferences(*root, {{"DeviceRow", fieldsOf<DeviceRow>()}});
    EXPECT_TRUE(differences.empty()) << joined(differences);
}

/// The test root run with another table.
class TableRoot : public slint::ComponentBase {
public:
    // Same markup file and component name as TestRoot, so whatever differs from TestRoot's result
    // comes from the table.
    explicit TableRoot(slint::ApiTable table) : slint::ComponentBase({TestRoot::file(), "TestRoot", {}, table}) {}
    static std::shared_ptr<TableRoot> create(slint::ApiTable table)
    {
        // Construction and start are separate steps, as in TestRoot::create, so the component
        // already belongs to a shared_ptr when start runs.
        auto root = std::make_shared<TableRoot>(table);
        root->start();
        return root;
    }
};

// One deliberate fault: `name` becomes the test's name, `fault` edits the copies it is given, and
// `reported` is text that one of the differences must contain.
struct FaultCase {
    const char* name;
    std::function<void(std::vector<slint::ApiEntry>&, StructFields&)> fault;
    const char* reported;
};

class ContractFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(ContractFaults, AreReported)
{
    vexo::test::RecordingPlatform platform;
    // A copy, because apiTable() returns a reference to one static table; editing that would carry
    // a fault into the other cases.
    std::vector<slint::ApiEntry> table = TestRoot::apiTable();
    StructFields structs{{"DeviceRow", fieldsOf<DeviceRow>()}};
    GetParam().fault(table, structs);
    // The root takes its table in the constructor, so the fault has to be applied before this
    // line.
    auto root = TableRoot::create(table);
    const auto differences = contractDifferences(*root, structs);
    // One matching difference is enough. A fault may cause further ones, and these don't fail the
    // case.
    EXPECT_TRUE(std::any_of(differences.begin(), differences.end(),
                            [](const std::string& d) { return d.find(GetParam().reported) != std::string::npos; }))
        << joined(differences);
}

// Finds the first entry of that name without looking at its global. The name must be in the table,
// as the search result is dereferenced directly.
auto entry(std::vector<slint::ApiEntry>& table, std::string_view name) -> slint::ApiEntry&
{
    return *std::find_if(table.begin(), table.end(), [&](const slint::ApiEntry& e) { return e.name == name; });
}

// The arity texts quote the faulty table's count, not the markup's: row-clicked drops from two
// arguments to one and add-device rises from none to one, so both say 1. WrongArgumentType keeps
// two arguments, so the count still agrees and only the second type is wrong. Erasing by global
// "Palette" takes out both accent and picked.
INSTANTIATE_TEST_SUITE_P(
    Tables, ContractFaults,
    testing::Values(
        FaultCase{"WrongPropertyType", [](auto& t, auto&) { entry(t, "caption").type = "int"; },
                  "property caption is string in the markup, int in the table"},
        FaultCase{"PropertyMissingFromTable",
                  [](auto& t, auto&) { std::erase_if(t, [](const auto& e) { return e.name == "swatch"; }); },
                  "property swatch of the markup is not in the table"},
        FaultCase{"PropertyNotInMarkup",
                  [](auto& t, auto&) { t.push_back({"extra", slint::ApiKind::Property, "int", slint::ApiDirection::In, {}, {}}); },
                  "property extra is not in the markup"},
        FaultCase{"CallbackMissingFromTable",
                  [](auto& t, auto&) { std::erase_if(t, [](const auto& e) { return e.name == "panel-closed"; }); },
                  "callback panel-closed of the markup is not in the table"},
        FaultCase{"ArityTooLow", [](auto& t, auto&) { entry(t, "row-clicked").arguments = {"int"}; },
                  "callback row-clicked takes another count than 1"},
        FaultCase{"ArityTooHigh", [](auto& t, auto&) { entry(t, "add-device").arguments = {"int"}; },
                  "callback add-device takes another count than 1"},
        FaultCase{"WrongArgumentType", [](auto& t, auto&) { entry(t, "row-clicked").arguments = {"int", "int"}; },
                  "row-clicked refuses arguments of the table's types"},
        FaultCase{"GlobalCallbackArgumentType",
                  [](auto& t, auto&) { entry(t, "picked").arguments = {"string"}; }, "Palette.picked"},
        FaultCase{"GlobalMissingFromTable",
                  [](auto& t, auto&) { std::erase_if(t, [](const auto& e) { return e.global == "Palette"; }); },
                  "global Palette of the markup is not in the table"},
        FaultCase{"StructFieldsDiffer", [](auto&, auto& s) { s["DeviceRow"].push_back("extra_field"); },
                  "struct DeviceRow has other fields in the markup"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

} // namespace
