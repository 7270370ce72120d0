#pragma once

#include <string>
#include <vector>

namespace JOX {

/// The outcome of the graphics environment check.
struct GraphicsCheckResult {
    /// 0 OK, 1 GPU warning or GPU error, 3 libraries not loaded.
    int exitCode = 0;
    std::string caption;
    std::string message;
    /// The technical detail (the console's DETAIL line).
    std::string detail;
};

namespace GraphicsExit {
inline constexpr int Ok = 0;
inline constexpr int Gpu = 1;
inline constexpr int LibrariesNotLoaded = 3;
} // namespace GraphicsExit

/// The UI libraries tried in order (plain names: the loader's search, so
/// LD_LIBRARY_PATH and the program's run path).
std::vector<std::string> defaultUiLibraries();

/// Loads the first library of `libraries` that loads, finds its set-up entry
/// ("initializeSlint", else AppView's static under its mangled name) and its
/// release entry (likewise; may be missing), runs the set-up with standard
/// error captured and classifies the outcome; then runs the release entry
/// and unloads the library. Never throws. Not reentrant: it redirects the
/// process's standard error while the set-up runs.
GraphicsCheckResult runGraphicsCheck(const std::vector<std::string>& libraries = defaultUiLibraries());

/// The first match of the keyword table in `captured`; empty when none.
std::string findGraphicsKeyword(const std::string& captured);

/// Console mode: some argument contains "--cli", or standard output is a
/// terminal.
bool graphicsConsoleMode(const std::vector<std::string>& arguments, bool stdoutIsTerminal);

/// The console report: the two OK lines, or RESULT, EXIT_CODE and DETAIL.
std::string graphicsConsoleReport(const GraphicsCheckResult& result);

/// The longest part of the captured output a report shows.
inline constexpr std::size_t MaxShownOutput = 1000;

} // namespace JOX
