#include <plugin_model/app_context.h>

namespace JOX {

AppContext::~AppContext() = default;

void AppContext::clear()
{
    std::map<std::string, std::unique_ptr<AbstractInfo>> old;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        old.swap(beans_);
    }
    // Deleted in key order, outside the lock: a bean's destructor may use the
    // registry.
    for (auto& entry : old)
        entry.second.reset();
}

} // namespace JOX
