#include <manager_ui/placeholders/placeholder_journal.h>

#include <mutex>

namespace JOX::Placeholders {
namespace {

std::mutex& journalMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<std::string>& journal()
{
    static std::vector<std::string> entries;
    return entries;
}

} // namespace

void record(const std::string& call)
{
    std::lock_guard<std::mutex> lock(journalMutex());
    journal().push_back(call);
}

std::vector<std::string> calls()
{
    std::lock_guard<std::mutex> lock(journalMutex());
    return journal();
}

bool called(const std::string& prefix)
{
    std::lock_guard<std::mutex> lock(journalMutex());
    for (const std::string& c : journal())
        if (c.rfind(prefix, 0) == 0)
            return true;
    return false;
}

void clear()
{
    std::lock_guard<std::mutex> lock(journalMutex());
    journal().clear();
}

} // namespace JOX::Placeholders
