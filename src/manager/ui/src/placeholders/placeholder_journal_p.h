#pragma once
// Stand-ins for windows and services that later parts of the system build:
// each tells an observer what the shell asked of it here, so that the
// shell's tests can see the calls, and shows a short text in its window.
// Nothing is kept when no one observes.

#include <functional>
#include <string>

namespace JOX::Placeholders {

/// Receives each call a stand-in reports ("Class::operation args"), on the
/// thread that made it.
using Observer = std::function<void(const std::string& call)>;

/// Hands every call reported while it lives to its observer; one at a time
/// (a newer observation replaces an older one, which then receives nothing).
/// Destruction waits for a call being handed over, so the observer is never
/// called after it. Create and destroy on one thread.
class Observation {
public:
    explicit Observation(Observer observer);
    ~Observation();
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;

private:
    unsigned long id_;
};

/// Reports one call to the observer, if any. Any thread.
void record(const std::string& call);

} // namespace JOX::Placeholders
