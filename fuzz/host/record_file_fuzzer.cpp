// Record files and histories of arbitrary text: no empty line becomes a
// record or an entry, and a history saved and read again is the same.
#include <fuzz_support/fuzz_file.h>

#include <host/workspace_files.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = vexo::fuzz::writeScratch(data, size, "records.config");
    JOX::VariableConfigManager records;
    records.open(path, "|,|");
    for (const auto& row : records.getRows())
        if (row.empty())
            __builtin_trap();
    JOX::StringHistory history;
    history.init(path, 30);
    for (const std::string& entry : history.getEntries())
        if (entry.empty() || entry.find('\n') != std::string::npos)
            __builtin_trap();
    const auto entries = history.getEntries();
    if (!history.save())
        return 0;
    JOX::StringHistory reread;
    reread.init(path, 30);
    if (reread.getEntries() != entries)
        __builtin_trap();
    return 0;
}
