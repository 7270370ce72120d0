#pragma once

#include <string>

namespace JOX {

/// Why a library window shows nothing of its own, for the program to say on
/// the window's panel (the window has no way to draw it).
struct WindowProblem {
    enum class Kind {
        None,                  ///< the window works
        WindowsOff,            ///< VEXO_SLINT_BRIDGE=0: the window runs without its interpreter, by choice
        InterpreterMissing,    ///< the interpreter (node) is not installed
        InterpreterIncomplete, ///< the interpreter's package or script is missing
        MarkupRefused,         ///< the window's markup does not compile
        NotStarted,            ///< the interpreter could not be started or did not answer
        Stopped,               ///< the interpreter ended, and was not started again
    };
    Kind kind = Kind::None;
    /// The window layer's own words on it: a path, the compiler's message,
    /// how the process ended.
    std::string detail;
    /// How often the interpreter was started again after it ended.
    int restarts = 0;

    explicit operator bool() const { return kind != Kind::None; }
    friend bool operator==(const WindowProblem&, const WindowProblem&) = default;
};

} // namespace JOX
