/*
 * Holds the module's one host-services pointer, atomic so that threads can read it while it is
 * replaced, and reports failed assertions through it.
 */
#include <aax/module.h>

#include <atomic>
#include <cstring>

namespace AAX {
namespace {
std::atomic<AAX_IHostServices*> services{nullptr};

const char* baseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}
} // namespace

AAX_IHostServices* hostServices()
{
    return services.load();
}

void setHostServices(AAX_IHostServices* next)
{
    services.store(next);
}

// Does nothing while no host services are set. A file given as "src/gain.cpp" is reported as
// "gain.cpp".
void reportAssertion(const char* condition, const char* file, int line)
{
    if (AAX_IHostServices* host = services.load())
        (void)host->HandleAssertFailure(baseName(file != nullptr ? file : ""), line, condition);
}
} // namespace AAX
