/*
 * Loads the window libraries and collects the factory functions they export. loadWindowFactories()
 * goes through the names in order, and the first library to offer a factory fills its slot; a
 * library that fills none is reported in `problems`. processWindowFactories() does this once per
 * process with the default names, and startStarterWindowEarly() runs the preparation step found
 * that way. Libraries in use move to a static list, because the collected pointers lead into their
 * code.
 */
#include <bridge/window_libraries.h>

#include <core/logger/log.h>
#include <core/logger/log_levels.h>
#include <os/module_path.h>
#include <os/shared_library.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <mutex>

namespace JOX {
namespace {

// The factories are C++ functions exported under their decorated names.
constexpr const char* starterSymbol = "_Z19createStarterWindowv";
// The number is the length of the name, 22 for createControllerWindow, and the final v means no
// parameters. Renaming a factory or giving it parameters needs a new string here; a changed return
// type does not show in the name and would go unnoticed.
constexpr const char* controllerSymbol = "_Z22createControllerWindowv";
constexpr const char* midiMappingSymbol = "_Z23createMidiMappingWindowv";
constexpr const char* manageSymbol = "_Z18createManageWindowv";
constexpr const char* starterPreparationSymbol = "_Z20prepareStarterWindowv";

// For a program at /opt/app/bin/tool, "libx.so" becomes /opt/app/lib/libx.so if that file exists.
// Otherwise the bare name is returned and finding it is left to SharedLibrary::open(). A name with
// a slash is taken as a path and not changed.
std::string besideProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return name;
    const std::filesystem::path program = vexo::os::programPath();
    if (program.empty())
        return name;
    std::error_code error;
    const std::filesystem::path candidate = program.parent_path().parent_path() / "lib" / name;
    return std::filesystem::is_regular_file(candidate, error) ? candidate.string() : name;
}

/// Libraries that provided a window stay loaded until the process ends.
std::vector<vexo::os::SharedLibrary>& keptLibraries()
{
    static std::vector<vexo::os::SharedLibrary> libraries;
    return libraries;
}

// True only if this very library filled the slot. The cast is unchecked, so Factory must match the
// exported function.
template <class Factory>
bool take(vexo::os::SharedLibrary& library, const char* symbol, Factory& slot)
{
    if (slot != nullptr)
        return false;
    slot = reinterpret_cast<Factory>(library.symbol(symbol));
    return slot != nullptr;
}

} // namespace

std::vector<std::string> defaultWindowLibraries()
{
    // A development build or a test may name other libraries.
    if (const char* named = std::getenv("VEXO_WINDOW_LIBRARIES"); named != nullptr && *named != '\0') {
        // Empty items are skipped: "a.so::b.so" gives two names, and ":" gives an empty list, not
        // the defaults.
        std::vector<std::string> libraries;
        std::stringstream list(named);
        for (std::string item; std::getline(list, item, ':');)
            if (!item.empty())
                libraries.push_back(item);
        return libraries;
    }
    return {"libvxm_view.so", "libfleet_view.so"};
}

WindowFactories loadWindowFactories(const std::vector<std::string>& libraries)
{
    static std::mutex mutex;
    // Also protects keptLibraries(), which has no lock of its own.
    const std::lock_guard lock(mutex);
    WindowFactories factories;
    for (const std::string& name : libraries) {
        vexo::os::SharedLibrary library = vexo::os::SharedLibrary::open(besideProgram(name));
        if (!library.loaded()) {
            factories.problems.push_back(name + ": " + library.error());
            JOX_LOG(LogLevel::Error, "Window library not loaded: " << library.error());
            continue;
        }
        const bool starterHere = take(library, starterSymbol, factories.starter);
        bool used = starterHere;
        // take() stands left of || so that it runs even when `used` is already true; the other way
        // round, the remaining factories would be skipped.
        used = take(library, controllerSymbol, factories.controller) || used;
        used = take(library, midiMappingSymbol, factories.midiMapping) || used;
        used = take(library, manageSymbol, factories.manage) || used;
        // Only from the library that makes the starter window: another
        // library's step would prepare a window nobody asks for.
        if (starterHere)
            factories.starterPreparation =
                reinterpret_cast<StarterWindowPreparation>(library.symbol(starterPreparationSymbol));
        if (!used) {
            factories.problems.push_back(name + ": no window factory");
            continue;
        }
        JOX_LOG(LogLevel::Info, "Window library loaded: " << library.path());
        keptLibraries().push_back(std::move(library));
    }
    return factories;
}

const WindowFactories& processWindowFactories()
{
    // Initialized once, even with several threads calling. The environment variable is read at
    // that moment, so later changes to it have no effect.
    static const WindowFactories factories = loadWindowFactories(defaultWindowLibraries());
    return factories;
}

void startStarterWindowEarly()
{
    // The step is optional: the pointer is null when no starter library was loaded or it exports
    // no such function.
    if (StarterWindowPreparation prepare = processWindowFactories().starterPreparation)
        prepare();
}

} // namespace JOX
