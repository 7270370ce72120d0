// A plug-in-like module with core linked in: the core tests load it and ask
// it for its module path.
#include <core/file/file_helpers.h>

#include <string>

extern "C" __attribute__((visibility("default"))) const char* probeCoreModulePath()
{
    static const std::string path = JOX::getModuleFilePath();
    return path.c_str();
}
