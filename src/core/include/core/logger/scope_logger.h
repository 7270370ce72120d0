#pragma once

#include <chrono>
#include <string>

namespace JOX {

/// Traces a scope: logs its text on entry and the text with ", TIME: " and
/// the elapsed milliseconds on every way out (exceptions included).
/// Channel 5 is the default logger; 1 to 4 the factory's channels.
class ScopeLogger {
public:
    static constexpr int DefaultChannel = 5;

    ScopeLogger(std::string file, const int& line, std::string text, const int& level,
                int channel = DefaultChannel);
    virtual ~ScopeLogger();

    ScopeLogger(const ScopeLogger&) = delete;
    ScopeLogger& operator=(const ScopeLogger&) = delete;

private:
    void write(const std::string& text) const;

    std::string file_;
    int line_;
    std::string text_;
    std::chrono::steady_clock::time_point start_;
    int channel_;
    int level_;
};

} // namespace JOX

#define JOX_SCOPE_CONCAT_(a, b) a##b
#define JOX_SCOPE_NAME_(line) JOX_SCOPE_CONCAT_(joxScopeLogger_, line)
/// Traces the enclosing scope: JOX_TRACE_SCOPE("JOX::Class::method", 5);
#define JOX_TRACE_SCOPE(text, level) ::JOX::ScopeLogger JOX_SCOPE_NAME_(__LINE__)(__FILE__, __LINE__, text, level)
