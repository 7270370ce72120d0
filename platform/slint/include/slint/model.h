#pragma once

#include <slint/property_store.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace slint {

/// What changed in a model: rows set in place, inserted or removed, or the
/// whole model replaced.
struct ModelNotice {
    enum class Kind { RowChanged, RowsAdded, RowsRemoved, Reset };
    Kind kind = Kind::Reset;
    std::size_t index = 0;
    std::size_t count = 0;
};

/// Rows that a component's model property shows. Observers learn of every
/// change after it is made, on the changing thread (the UI thread).
template <class T>
class Model {
public:
    using Observer = std::function<void(const ModelNotice&)>;
    virtual ~Model() = default;

    virtual std::size_t row_count() const = 0;
    virtual std::optional<T> row_data(std::size_t index) const = 0;
    /// Replaces a row; an index past the end changes nothing.
    virtual void set_row_data(std::size_t index, const T& value) = 0;

    /// Observes the model until the subscription ends.
    [[nodiscard]] Subscription observe(Observer observer)
    {
        const auto id = nextId_++;
        observers_->push_back({id, std::move(observer)});
        std::weak_ptr<std::vector<Entry>> list = observers_;
        return Subscription([list, id] {
            if (const auto live = list.lock())
                std::erase_if(*live, [id](const Entry& e) { return e.id == id; });
        });
    }

protected:
    void notify(const ModelNotice& notice)
    {
        const auto snapshot = *observers_;
        for (const Entry& entry : snapshot)
            entry.observer(notice);
    }
    void row_changed(std::size_t index) { notify({ModelNotice::Kind::RowChanged, index, 1}); }
    void row_added(std::size_t index, std::size_t count) { notify({ModelNotice::Kind::RowsAdded, index, count}); }
    void row_removed(std::size_t index, std::size_t count) { notify({ModelNotice::Kind::RowsRemoved, index, count}); }
    void reset() { notify({ModelNotice::Kind::Reset, 0, 0}); }

private:
    struct Entry {
        unsigned long id;
        Observer observer;
    };
    std::shared_ptr<std::vector<Entry>> observers_ = std::make_shared<std::vector<Entry>>();
    unsigned long nextId_ = 1;
};

/// A model over a vector of rows.
template <class T>
class VectorModel : public Model<T> {
public:
    VectorModel() = default;
    explicit VectorModel(std::vector<T> rows) : rows_(std::move(rows)) {}

    std::size_t row_count() const override { return rows_.size(); }
    std::optional<T> row_data(std::size_t index) const override
    {
        if (index >= rows_.size())
            return std::nullopt;
        return rows_[index];
    }
    void set_row_data(std::size_t index, const T& value) override
    {
        if (index >= rows_.size())
            return;
        rows_[index] = value;
        this->row_changed(index);
    }
    void push_back(T value)
    {
        rows_.push_back(std::move(value));
        this->row_added(rows_.size() - 1, 1);
    }
    /// Inserts before `index` (at the end when past it).
    void insert(std::size_t index, T value)
    {
        index = std::min(index, rows_.size());
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(index), std::move(value));
        this->row_added(index, 1);
    }
    /// Removes one row; an index past the end changes nothing.
    void erase(std::size_t index)
    {
        if (index >= rows_.size())
            return;
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
        this->row_removed(index, 1);
    }
    void clear()
    {
        const std::size_t count = rows_.size();
        rows_.clear();
        if (count != 0)
            this->row_removed(0, count);
    }
    void set_vector(std::vector<T> rows)
    {
        rows_ = std::move(rows);
        this->reset();
    }

private:
    std::vector<T> rows_;
};

} // namespace slint
