#include <os/module_path.h>

#include <cinttypes>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <link.h>

namespace vexo::os {

namespace {

// Internal linkage: its address lies inside whichever module this object
// file was linked into.
const char thisModuleMarker = 0;

// The file mapped at `address`, as the kernel names it (always absolute).
std::string mappedFileOf(const void* address)
{
    const auto where = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::uintmax_t start = 0;
        std::uintmax_t end = 0;
        if (std::sscanf(line.c_str(), "%" SCNxMAX "-%" SCNxMAX, &start, &end) != 2)
            continue;
        if (where < start || where >= end)
            continue;
        const auto slash = line.find('/');
        return slash == std::string::npos ? std::string() : line.substr(slash);
    }
    return {};
}

} // namespace

std::string programPath()
{
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
}

std::string modulePathOf(const void* addressInModule)
{
    if (addressInModule == nullptr)
        return {};
    Dl_info info{};
    link_map* module = nullptr;
    if (::dladdr1(addressInModule, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) == 0)
        return {};
    // The loader lists the program itself without a name (dladdr would then
    // report argv[0], which may be relative or anything the starter chose).
    if (module == nullptr || module->l_name == nullptr || module->l_name[0] == '\0')
        return programPath();
    std::string path = module->l_name;
    if (!path.empty() && path.front() == '/')
        return path;
    // Loaded through a relative path: the working folder may have changed
    // since, so ask the kernel which file is mapped there.
    std::string mapped = mappedFileOf(addressInModule);
    return mapped.empty() ? path : mapped;
}

std::string thisModulePath()
{
    return modulePathOf(&thisModuleMarker);
}

} // namespace vexo::os
