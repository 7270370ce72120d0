#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vexo::test {

/// What a 64-bit ELF file's dynamic section says about how it is loaded.
struct ElfDynamic {
    std::vector<std::string> needed;  ///< DT_NEEDED, in file order
    std::string soname;               ///< DT_SONAME; empty when none
    std::vector<std::string> runpath; ///< DT_RUNPATH entries (split at ':')
    std::vector<std::string> rpath;   ///< DT_RPATH entries (split at ':')
};

/// Reads the dynamic section of the little-endian x86-64 ELF file at `path`.
/// Empty, with `error` saying why, when the file is missing, is no such ELF
/// file, has no dynamic section or any of its offsets reach past the file.
std::optional<ElfDynamic> readElfDynamic(const std::string& path, std::string& error);

} // namespace vexo::test
