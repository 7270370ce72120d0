#pragma once
// Where the linker writes the changes of one edit. The linker's steps are
// written once against this and serve the map form, the reusable list and
// the probe of `checkParam` alike, so their results cannot drift apart.

#include <plugin_model/linked_changes.h>

#include <cstdint>
#include <map>

namespace JOX::detail {

class ChangeSink {
public:
    /// Sets the value of `id` (replaces a value set before).
    virtual void set(std::uint32_t id, double value) = 0;
    virtual void clear() = 0;
    virtual bool empty() const = 0;

protected:
    ~ChangeSink() = default;
};

class MapSink final : public ChangeSink {
public:
    explicit MapSink(std::map<std::uint32_t, double>& changes) : changes_(changes) {}
    void set(std::uint32_t id, double value) override { changes_[id] = value; }
    void clear() override { changes_.clear(); }
    bool empty() const override { return changes_.empty(); }

private:
    std::map<std::uint32_t, double>& changes_;
};

class ListSink final : public ChangeSink {
public:
    explicit ListSink(LinkedChanges& changes) : changes_(changes) {}
    void set(std::uint32_t id, double value) override { changes_.set(id, value); }
    void clear() override { changes_.clear(); }
    bool empty() const override { return changes_.empty(); }

private:
    LinkedChanges& changes_;
};

/// Follows one id's value and whether anything is listed, as an empty map
/// filled by the same steps would; keeps nothing else.
class OwnValueProbe final : public ChangeSink {
public:
    explicit OwnValueProbe(std::uint32_t id) : id_(id) {}
    void set(std::uint32_t id, double value) override
    {
        any_ = true;
        if (id == id_) {
            listed_ = true;
            value_ = value;
        }
    }
    void clear() override { any_ = listed_ = false; }
    bool empty() const override { return !any_; }

    bool listed() const { return listed_; }
    double value() const { return value_; }

private:
    std::uint32_t id_;
    double value_ = 0.0;
    bool any_ = false;
    bool listed_ = false;
};

} // namespace JOX::detail
