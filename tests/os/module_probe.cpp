// A plug-in-like module: the os tests load it and ask it for its own path.
#include <os/module_path.h>

#include <string>

extern "C" {

__attribute__((visibility("default"))) char probeMarker = 0;

__attribute__((visibility("default"))) const char* probeThisModulePath()
{
    static const std::string path = vexo::os::thisModulePath();
    return path.c_str();
}

} // extern "C"
