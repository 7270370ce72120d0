#pragma once

#include <cstdlib>
#include <string>

namespace vexo::bench {

/// A fresh data folder for one benchmark run, under $TMPDIR (else /tmp),
/// with a trailing '/', and named in VEXO_DATA_DIR so the libraries use it;
/// empty when it cannot be made. The caller prepares and removes it.
inline std::string makeTempDataFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vexo-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    std::string folder = pattern + "/";
    ::setenv("VEXO_DATA_DIR", folder.c_str(), 1);
    return folder;
}

} // namespace vexo::bench
