// External-controller slot files of arbitrary text: every stored row becomes
// a unit row with its five texts and a protocol, and the rows written back
// read as the same rows (once the empty columns at a row's end, which are not
// kept, have gone with the first writing).
#include <fuzz_support/fuzz_file.h>

#include <bridge/hui_config_controller.h>
#include <host/workspace_files.h>

#include <vector>

namespace {

std::vector<JOX::HUIUnitMapping> readRows(const std::string& path)
{
    JOX::VariableConfigManager store;
    store.open(path, "|,|");
    std::vector<JOX::HUIUnitMapping> rows;
    for (const auto& columns : store.getRows())
        rows.push_back(JOX::HUIConfigController::rowFromColumns(columns));
    return rows;
}

bool writeRows(const std::string& path, const std::vector<JOX::HUIUnitMapping>& rows)
{
    JOX::VariableConfigManager store;
    store.open(path, "|,|");
    std::vector<std::vector<std::string>> lines;
    for (const JOX::HUIUnitMapping& row : rows)
        lines.push_back(JOX::HUIConfigController::columnsOf(row));
    return store.save(lines);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = vexo::fuzz::writeScratch(data, size, "joxsa_hui.config");
    const std::vector<JOX::HUIUnitMapping> first = readRows(path);
    for (const JOX::HUIUnitMapping& row : first)
        if (row.protocol.empty() || row.enabled)
            __builtin_trap();
    if (!writeRows(path, first))
        return 0;
    const std::vector<JOX::HUIUnitMapping> second = readRows(path);
    if (second.size() != first.size())
        __builtin_trap();
    if (!writeRows(path, second))
        return 0;
    if (readRows(path) != second)
        __builtin_trap();
    return 0;
}
