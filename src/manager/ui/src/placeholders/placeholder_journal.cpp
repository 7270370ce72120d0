#include "placeholder_journal_p.h"

#include <mutex>

namespace JOX::Placeholders {
namespace {

struct Slot {
    std::mutex mutex;
    Observer observer;
    unsigned long id = 0; ///< of the observation that installed `observer`
    unsigned long lastId = 0;
};

Slot& slot()
{
    static Slot s;
    return s;
}

} // namespace

Observation::Observation(Observer observer)
{
    Slot& s = slot();
    std::lock_guard<std::mutex> lock(s.mutex);
    id_ = ++s.lastId;
    s.id = id_;
    s.observer = std::move(observer);
}

Observation::~Observation()
{
    Slot& s = slot();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.id == id_) {
        s.observer = nullptr;
        s.id = 0;
    }
}

void record(const std::string& call)
{
    Slot& s = slot();
    // Held while the observer runs: an observation that ends waits for it.
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.observer)
        s.observer(call);
}

} // namespace JOX::Placeholders
