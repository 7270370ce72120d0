#pragma once

#include <slint/json.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace slint {

/// A property value: unset, bool, int, float, text, or a structured value
/// (a struct, or the rows of a model as the window last reported them).
using Value = std::variant<std::monostate, bool, int, float, std::string, Json>;

/// Ends an observation when destroyed (or `reset`). Move-only.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::move(other.cancel_)) { other.cancel_ = nullptr; }
    Subscription& operator=(Subscription&& other) noexcept
    {
        if (this != &other) {
            reset();
            cancel_ = std::move(other.cancel_);
            other.cancel_ = nullptr;
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset()
    {
        if (cancel_) {
            auto cancel = std::move(cancel_);
            cancel_ = nullptr;
            cancel();
        }
    }

private:
    std::function<void()> cancel_;
};

/// Properties by name with change observers, and named callbacks, in the
/// way the toolkit's components expose them. A change notifies the
/// observers of that name (and the store-wide ones) only when the value
/// differs. Observers run on the calling thread, after the store is updated;
/// they may read and set properties (a set from inside an observer notifies
/// as well) and may end their own subscription.
///
/// Threads: one thread at a time. A subscription must not outlive its store.
class PropertyStore {
public:
    using Observer = std::function<void(std::string_view name, const Value& value)>;
    using Callback = std::function<Value(std::span<const Value> arguments)>;

    PropertyStore();
    ~PropertyStore();
    PropertyStore(const PropertyStore&) = delete;
    PropertyStore& operator=(const PropertyStore&) = delete;

    /// Stores the value; true (and observers notified) when it changed.
    bool set(std::string_view name, Value value);
    /// The value, unset when the name was never set.
    Value get(std::string_view name) const;
    bool has(std::string_view name) const;
    /// The value when it holds a T, else `fallback`.
    template <class T>
    T value(std::string_view name, T fallback) const
    {
        const Value v = get(name);
        if (const T* held = std::get_if<T>(&v))
            return *held;
        return fallback;
    }
    /// Names of every set property, sorted.
    std::vector<std::string> names() const;
    /// Counts every change since construction (a drawing compares it).
    std::uint64_t revision() const { return revision_; }

    /// Observes one property.
    [[nodiscard]] Subscription observe(std::string_view name, Observer observer);
    /// Observes every property.
    [[nodiscard]] Subscription observeAll(Observer observer);

    /// Sets (or with an empty function removes) the handler of a callback.
    void setCallback(std::string_view name, Callback handler);
    bool hasCallback(std::string_view name) const;
    /// Runs the handler with the arguments; unset when there is none.
    Value invoke(std::string_view name, std::span<const Value> arguments);
    Value invoke(std::string_view name, std::initializer_list<Value> arguments)
    {
        return invoke(name, std::span<const Value>(arguments.begin(), arguments.size()));
    }

private:
    struct ObserverEntry {
        std::uint64_t id;
        std::string name; // empty: every property
        Observer observer;
        bool cancelled = false;
    };
    void cancel(std::uint64_t id);

    std::map<std::string, Value, std::less<>> values_;
    std::map<std::string, Callback, std::less<>> callbacks_;
    std::vector<std::shared_ptr<ObserverEntry>> observers_;
    std::uint64_t nextObserver_ = 1;
    std::uint64_t revision_ = 0;
    // Subscriptions check it so that one outliving its store does nothing.
    std::shared_ptr<bool> alive_;
};

} // namespace slint
