#pragma once
// The calls the shell made of the stand-ins of later pages, collected while
// the object lives.

#include "../../src/manager/ui/src/placeholders/placeholder_journal_p.h"

#include <mutex>
#include <string>
#include <vector>

namespace vexo::test {

class PlaceholderCalls {
public:
    PlaceholderCalls()
        : observation_([this](const std::string& call) {
              std::lock_guard<std::mutex> lock(mutex_);
              calls_.push_back(call);
          })
    {
    }

    /// True when a call collected so far starts with `prefix`.
    bool called(const std::string& prefix) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::string& call : calls_)
            if (call.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    // Last: it ends first, before what it fills.
    JOX::Placeholders::Observation observation_;
};

} // namespace vexo::test
