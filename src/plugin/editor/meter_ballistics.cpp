/*
 * Peaks enter through `raisePeak` with a hold deadline; `tick` later runs `decay` over the rows,
 * which lowers expired entries and reports them to the sink. Both sides read the same clock, so
 * deadlines and current time compare directly.
 */
#include <plugin_editor/meter_ballistics.h>

#include <frame_view/ijox_meter_listener.h>
#include <os/iclock.h>

#include <chrono>

namespace JOX {

MeterBallistics::MeterBallistics(vexo::os::IClock& clock) : clock_(clock) {}

MeterBallistics::MeterBallistics() : MeterBallistics(vexo::os::systemClock()) {}

std::int64_t MeterBallistics::nowNs() const
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(clock_.now().time_since_epoch()).count();
}

MeterBallistics::Entry& MeterBallistics::entry(std::uint32_t meterId, std::uint32_t index)
{
    std::size_t row = 2;
    for (std::size_t r = 0; r < MeterIds.size(); ++r)
        if (MeterIds[r] == meterId)
            row = r;
    return rows_[row][index % 3];
}

void MeterBallistics::raisePeak(std::uint32_t index, float value)
{
    if (index > 2)
        return;
    Entry& e = rows_[2][index];
    if (value > e.value) {
        e.value = value;
        e.deadlineNs = nowNs() + std::int64_t{HoldMs} * 1'000'000;
    }
}

void MeterBallistics::tick()
{
    if (!sink_)
        return;
    for (std::uint32_t i = 0; i < 3; ++i)
        for (std::size_t r = 0; r < MeterIds.size(); ++r)
            decay(rows_[r][i], i, MeterIds[r]);
}

void MeterBallistics::decay(Entry& e, std::uint32_t index, std::uint32_t meterId)
{
    if (e.value == 0.0f)
        return;
    const std::int64_t now = nowNs();
    // The comparison is strict and adds the tick to the hold: a peak raised at 0 ms has its
    // deadline at 500 ms and first falls after 525 ms.
    if (e.deadlineNs + std::int64_t{DecayTickMs} * 1'000'000 < now) {
        e.deadlineNs = now;
        // Ending at exactly 0 sends one last zero to the sink; after that the early return above
        // skips the entry.
        e.value = e.value < 0.01f ? 0.0f : e.value - 0.01f;
    }
    if (sink_)
        sink_->setMeterValue(index, meterId, e.value);
}

} // namespace JOX
