/*
 * Keeps named values and named callbacks, and tells observers when a value changes. A write
 * through set stores the value, counts the revision up and then runs the matching observers; a
 * read of an unknown name gives an empty Value. Cancelling goes through the Subscription that
 * observe hands out, which may outlive the store because it checks a shared alive flag first.
 */
#include <slint/property_store.h>

#include <algorithm>

namespace slint {

PropertyStore::PropertyStore() : alive_(std::make_shared<bool>(true)) {}

PropertyStore::~PropertyStore()
{
    *alive_ = false;
}

bool PropertyStore::set(std::string_view name, Value value)
{
    auto it = values_.find(name);
    if (it != values_.end()) {
        if (it->second == value)
            return false;
        it->second = value;
    } else {
        it = values_.emplace(std::string(name), value).first;
    }
    // Counted for a real change only, and before the observers run, so an observer that reads the
    // store finds the new value in place.
    ++revision_;
    // A snapshot: observers may subscribe or cancel while being notified.
    const auto observers = observers_;
    // The copy shares its entries with observers_, so a flag set by cancel during the loop is seen
    // here. An observer added meanwhile is not in the copy.
    for (const auto& entry : observers) {
        if (entry->cancelled)
            continue; // cancelled during this notification
        // An empty entry name, as observeAll registers it, matches every property.
        if (entry->name.empty() || entry->name == name)
            entry->observer(name, value);
    }
    return true;
}

Value PropertyStore::get(std::string_view name) const
{
    const auto it = values_.find(name);
    return it == values_.end() ? Value{} : it->second;
}

bool PropertyStore::has(std::string_view name) const
{
    return values_.find(name) != values_.end();
}

std::vector<std::string> PropertyStore::names() const
{
    std::vector<std::string> result;
    result.reserve(values_.size());
    for (const auto& [name, value] : values_) {
        (void)value;
        result.push_back(name);
    }
    return result;
}

Subscription PropertyStore::observe(std::string_view name, Observer observer)
{
    const std::uint64_t id = nextObserver_++;
    observers_.push_back(std::make_shared<ObserverEntry>(ObserverEntry{id, std::string(name), std::move(observer), false}));
    std::weak_ptr<bool> alive = alive_;
    // Once the store is gone the lock fails or the flag reads false, and `this` is left untouched.
    return Subscription([this, id, alive] {
        const auto live = alive.lock();
        if (live && *live)
            cancel(id);
    });
}

Subscription PropertyStore::observeAll(Observer observer)
{
    return observe({}, std::move(observer));
}

void PropertyStore::cancel(std::uint64_t id)
{
    const auto it = std::find_if(observers_.begin(), observers_.end(), [id](const auto& e) { return e->id == id; });
    if (it == observers_.end())
        return;
    // Not cleared: the observer may be the one running now.
    (*it)->cancelled = true;
    observers_.erase(it);
}

void PropertyStore::setCallback(std::string_view name, Callback handler)
{
    if (!handler) {
        const auto it = callbacks_.find(name);
        if (it != callbacks_.end())
            callbacks_.erase(it);
        return;
    }
    callbacks_[std::string(name)] = std::move(handler);
}

bool PropertyStore::hasCallback(std::string_view name) const
{
    return callbacks_.find(name) != callbacks_.end();
}

Value PropertyStore::invoke(std::string_view name, std::span<const Value> arguments)
{
    const auto it = callbacks_.find(name);
    if (it == callbacks_.end())
        return {};
    const Callback handler = it->second; // the handler may replace itself
    return handler(arguments);
}

} // namespace slint
