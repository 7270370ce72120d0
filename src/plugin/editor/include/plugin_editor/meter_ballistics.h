#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace vexo::os {
class IClock;
}

namespace JOX {

class IJOXMeterListener;

/// Peak hold and fall-back of the editor's three meter rows (meter ids 7, 8
/// and 13, three entries each): a raised peak is held for `holdMs`, then
/// falls by 0.01 at most once per `decayTickMs` and per `tick`. Every tick
/// sends each non-zero entry to the window's meter listener. UI thread.
class MeterBallistics {
public:
    static constexpr std::uint32_t HoldMs = 500;
    static constexpr std::uint32_t DecayTickMs = 25;
    static constexpr std::array<std::uint32_t, 3> MeterIds{7, 8, 13};

    struct Entry {
        float value = 0.0f;
        std::int64_t deadlineNs = 0;
    };

    /// `clock` (steady) must outlive the object.
    explicit MeterBallistics(vexo::os::IClock& clock);
    MeterBallistics();

    void setSink(std::shared_ptr<IJOXMeterListener> sink) { sink_ = std::move(sink); }
    /// Raises entry `index` (0..2) of the meter-13 row to `value` when it is
    /// higher, and holds it from now.
    void raisePeak(std::uint32_t index, float value);
    /// One ballistics step of every entry; nothing without a sink.
    void tick();
    /// One step of one entry of the row `meterId`.
    void decay(Entry& entry, std::uint32_t index, std::uint32_t meterId);
    /// Entry `index` of the row of `meterId` (row 13 for an unknown id).
    Entry& entry(std::uint32_t meterId, std::uint32_t index);

private:
    std::int64_t nowNs() const;

    vexo::os::IClock& clock_;
    std::shared_ptr<IJOXMeterListener> sink_;
    std::array<std::array<Entry, 3>, 3> rows_{};
};

} // namespace JOX
