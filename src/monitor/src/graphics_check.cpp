/*
 * Tests whether the graphics environment works by loading a UI library, running its set-up and
 * judging what happens. An exception from the set-up means a GPU error, a keyword in the captured
 * standard error means a warning, and anything else is OK. A library or set-up entry that cannot
 * be found ends the check before anything is run. The result carries texts for a window, and
 * graphicsConsoleReport turns the same result into console lines.
 */
#include <monitor/graphics_check.h>
#include <monitor/stderr_capture.h>

#include <os/module_path.h>
#include <os/shared_library.h>

#include <exception>
#include <filesystem>

namespace JOX {
namespace {

// The search respects case, hence both "OpenGL" and "opengl". The first entry found wins, whatever
// its place in the text: "thread 'main' panicked" is reported as "panic", which stands earlier.
constexpr const char* keywords[] = {
    "panic", "thread 'main' panicked", "OpenGL", "opengl", "Failed to create", "wgpu", "skia", "GPU",
    "driver", "ANGLE", "DirectX", "D3D", "wglCreateContext", "eglInitialize", "GraphicsAPI",
};

// AppView's two public statics as the library exports them.
constexpr const char* initializeMangled = "_ZN7AppView15initializeSlintEv";
// The numbers in a mangled name are lengths, 7 for AppView and 23 for unregisterSlintPlatform, so
// renaming either means changing them as well.
constexpr const char* unregisterMangled = "_ZN7AppView23unregisterSlintPlatformEv";

constexpr const char* captionOk = "Lorvenix System Monitor - OK";
constexpr const char* messageOk = "SUCCESS: Your system is properly configured.\n\nGPU and graphics environment check "
                                  "passed.\nLorvenix plugins should work correctly on this system.";
constexpr const char* captionWarning = "Lorvenix System Monitor - GPU WARNING";
constexpr const char* warningText =
    "WARNING: Your GPU reported errors during initialization.\n\nLorvenix plugins may not display correctly.\n\n"
    "Please try the following:\n  1. Update your graphics card drivers\n  2. Ensure DirectX 11 or later is "
    "installed\n  3. If using a laptop, try switching to the dedicated GPU\n\nError details (please share with "
    "Lorvenix support):\n";
constexpr const char* captionGpuError = "Lorvenix System Monitor - GPU ERROR";
constexpr const char* gpuErrorText =
    "FAILED: Your GPU/graphics environment is not compatible.\n\nLorvenix plugins require a working GPU with "
    "OpenGL support.\nThis usually means your graphics drivers are outdated or\nyour system does not support the "
    "required graphics APIs.\n\nPlease try the following:\n  1. Update your graphics card drivers\n  2. Ensure "
    "DirectX 11 or later is installed\n  3. If using a laptop, try switching to the dedicated GPU\n\nError details "
    "(please share with Lorvenix support):\n";
constexpr const char* outputSeparator = "\n\nRuntime output:\n";
constexpr const char* unknownError = "Unknown internal error";
constexpr const char* captionLibraries = "Lorvenix System Monitor - ERROR";
constexpr const char* librariesText =
    "FAILED: Lorvenix GUI libraries could not be loaded.\n\nThis means the Lorvenix software may not be properly "
    "installed.\n\nPlease reinstall Lorvenix VexoManager.\n\nTechnical detail: ";

using Entry = void();

// The detail is given twice: inside the message for a window, and alone for the console.
GraphicsCheckResult librariesNotLoaded(const std::string& detail)
{
    return {GraphicsExit::LibrariesNotLoaded, captionLibraries, librariesText + detail, detail};
}

Entry* lookUp(vexo::os::SharedLibrary& library, const char* plain, const char* mangled)
{
    if (Entry* entry = library.function<Entry>(plain))
        return entry;
    return library.function<Entry>(mangled);
}

} // namespace

std::vector<std::string> defaultUiLibraries()
{
    return {"libframe_view.so", "libvxm_view.so"};
}

std::string findGraphicsKeyword(const std::string& captured)
{
    for (const char* keyword : keywords)
        if (captured.find(keyword) != std::string::npos)
            return keyword;
    return {};
}

namespace {

/// The program's own library folder comes first, as the program's folder
/// does for a Windows program; the run path would find it too, but loaders
/// that intercept dlopen (sanitizers) resolve it from their own module.
std::string besideProgram(const std::string& name)
{
    // A name with a slash is already a path and is left as it is.
    if (name.find('/') != std::string::npos)
        return name;
    const std::filesystem::path program = vexo::os::programPath();
    if (program.empty())
        return name;
    std::error_code error;
    // For a program at /opt/app/bin/tool this gives /opt/app/lib/ and the name.
    const std::filesystem::path candidate = program.parent_path().parent_path() / "lib" / name;
    // The error_code overload reports failure as false instead of throwing. The plain name then
    // goes to the loader's own search.
    return std::filesystem::is_regular_file(candidate, error) ? candidate.string() : name;
}

/// The loader's message names the file it could not load; where it does not,
/// the name goes in front.
std::string namingLibrary(const std::string& error, const std::string& path)
{
    return error.find(path) != std::string::npos ? error : path + ": " + error;
}

} // namespace

// The order of steps matters: load, look up, capture, run, restore standard error, classify,
// release, unload. The library has to stay loaded until its release entry has returned.
GraphicsCheckResult runGraphicsCheck(const std::vector<std::string>& libraries)
{
    vexo::os::SharedLibrary library;
    // Every library tried is named: the first is the one expected, the last
    // only the fallback, and either may be the one to repair.
    std::string loadErrors;
    // Stops at the first library that loads. Failures before it are collected but used only when
    // none loads.
    for (const std::string& name : libraries) {
        const std::string path = besideProgram(name);
        library = vexo::os::SharedLibrary::open(path);
        if (library.loaded())
            break;
        loadErrors += (loadErrors.empty() ? "" : "; ") + namingLibrary(library.error(), path);
    }
    // An empty list also ends here, with "no library named" as its detail.
    if (!library.loaded())
        return librariesNotLoaded("dlopen: " + (loadErrors.empty() ? std::string("no library named") : loadErrors));
    Entry* initialize = lookUp(library, "initializeSlint", initializeMangled);
    if (initialize == nullptr)
        return librariesNotLoaded("dlsym: " + library.error());
    // A missing release entry is no failure; the tear-down is then skipped.
    Entry* release = lookUp(library, "unregisterSlintPlatform", unregisterMangled);

    StderrCapture capture;
    (void)capture.start();
    bool threw = false;
    std::string thrown;
    try {
        initialize();
    } catch (const std::exception& e) {
        threw = true;
        // The text is copied because the exception ends with this handler, while the text is
        // needed further down.
        thrown = e.what();
    } catch (...) {
        // Catches what does not derive from std::exception; it has no text to show, so a fixed one
        // stands in.
        threw = true;
        thrown = unknownError;
    }
    const std::string captured = capture.finish();
    // Only the shown text is cut. The keyword search below reads all of captured, so a keyword
    // after the first 1000 characters still leads to a warning, though the detail may not show it.
    const std::string shown = captured.substr(0, MaxShownOutput);

    GraphicsCheckResult result;
    // An exception outranks keywords: a set-up that printed "wgpu" and then threw is an error, not
    // a warning.
    if (threw) {
        result.exitCode = GraphicsExit::Gpu;
        result.detail = thrown;
        if (!captured.empty())
            result.detail += outputSeparator + shown;
        result.caption = captionGpuError;
        result.message = gpuErrorText + result.detail;
    } else if (!findGraphicsKeyword(captured).empty()) {
        // A warning shares exit code 1 with an error, so only the caption and message tell them
        // apart.
        result.exitCode = GraphicsExit::Gpu;
        result.detail = shown;
        result.caption = captionWarning;
        result.message = warningText + result.detail;
    } else {
        // Captured output without a keyword still counts as OK and is dropped, leaving the detail
        // empty.
        result.exitCode = GraphicsExit::Ok;
        result.caption = captionOk;
        result.message = messageOk;
    }
    if (release != nullptr) {
        try {
            release();
        } catch (...) {
            // The outcome is known; a failing tear-down changes nothing.
        }
    }
    (void)library.close();
    return result;
}

// The text may stand anywhere in an argument, so "--cli=1" counts too. Without it, the terminal
// decides.
bool graphicsConsoleMode(const std::vector<std::string>& arguments, bool stdoutIsTerminal)
{
    for (const std::string& argument : arguments)
        if (argument.find("--cli") != std::string::npos)
            return true;
    return stdoutIsTerminal;
}

std::string graphicsConsoleReport(const GraphicsCheckResult& result)
{
    if (result.exitCode == GraphicsExit::Ok)
        return "RESULT: OK\nDETAIL: GPU/Slint environment is properly configured.\n";
    // The detail may hold line breaks from the captured output, so it comes last and can run over
    // several lines.
    return "RESULT: FAIL\nEXIT_CODE: " + std::to_string(result.exitCode) + "\nDETAIL: " + result.detail + "\n";
}

} // namespace JOX
