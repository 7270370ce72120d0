// One VST2 chunk of arbitrary content restored into a plug-in instance whose
// controller loads its state into a parameter container: the states handed
// on must lie inside the chunk, and whatever was loaded must be in range.
#include <plugin_vst3/istate_stream.h>
#include <plugin_vst3/vst2_chunk.h>
#include <plugin_vst3/vst3_preset_manager.h>

#include <plugin_model/default_parameter_config.h>
#include <plugin_model/param_container.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

namespace {

// Read-only stream over borrowed bytes, through which the preset manager reads a state. A read
// delivers the full count or fails without moving the position.
class SpanStream : public JOX::Vst::IStateStream {
public:
    explicit SpanStream(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool read(std::uint8_t* buffer, std::size_t count) override
    {
        // The position never passes the end, so the subtraction cannot wrap. With 10 bytes and
        // position 8, a request for 3 is refused because 2 are left, and the position stays 8.
        if (count > bytes_.size() - position_)
            return false;
        if (count > 0)
            std::memcpy(buffer, bytes_.data() + position_, count);
        position_ += count;
        return true;
    }
    bool write(const std::uint8_t*, std::size_t) override { return false; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// Builds a container with four parameters, IDs 0 to 3, named P0 to P3, so that loaded states have
// real parameters to land on.
std::unique_ptr<JOX::ParamContainer> makePrototype()
{
    auto container = std::make_unique<JOX::ParamContainer>(2);
    container->setParameterChannels(1);
    for (std::uint32_t id = 0; id < 4; ++id)
        (void)container->setParameterConfig(id, JOX::DefaultParameterConfig(0, "P" + std::to_string(id), "", true,
                                                                            static_cast<std::int32_t>(id), 0, 100, 0,
                                                                            1, 0, 0, 100, 0, 1, true));
    container->sortParameters(false);
    container->setChannelCount(1);
    return container;
}

// Restore target that claims to have both a component and a controller, so neither part of a
// restore is skipped for lack of one. It borrows the chunk bounds and the container, which must
// outlive it.
class Instance : public JOX::Vst::IVst2RestoreTarget {
public:
    Instance(const std::uint8_t* begin, const std::uint8_t* end, JOX::IParamContainer& container)
        : begin_(begin), end_(end), container_(container)
    {
    }
    bool hasComponent() const override { return true; }
    bool hasController() const override { return true; }
    bool takePendingControllerChange(std::uint32_t& id, double& normalized) override
    {
        // Two changes are handed out, both setting ID 0 to 0.5, then false. A caller that drains
        // the queue in a loop therefore comes to an end.
        if (pending_ == 0)
            return false;
        --pending_;
        id = 0;
        normalized = 0.5;
        return true;
    }
    void setControllerParamNormalized(std::uint32_t id, double normalized) override
    {
        container_.setParameterValue(id, normalized);
    }
    void setComponentState(std::span<const std::uint8_t> state) override { check(state); }
    void setControllerComponentState(std::span<const std::uint8_t> state) override { check(state); }
    void setControllerState(std::span<const std::uint8_t> state) override
    {
        // The bounds are checked before the first byte is read. The load result is dropped because
        // refusing a damaged state is a valid outcome; the values left in the container are judged
        // after the restore.
        check(state);
        SpanStream stream(state);
        JOX::VST3PresetManager manager;
        (void)manager.loadState(&container_, &stream);
    }

private:
    void check(std::span<const std::uint8_t> state) const
    {
        // An empty state passes whatever its pointer. In a 100-byte chunk, a state at offset 40
        // may hold 60 bytes, ending exactly at the end, but 61 would trap.
        if (!state.empty() && (state.data() < begin_ || state.data() + state.size() > end_))
            __builtin_trap();
    }

    const std::uint8_t* begin_;
    const std::uint8_t* end_;
    JOX::IParamContainer& container_;
    int pending_ = 2;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The prototype is built once for the whole process, and each input works on its own clone.
    static const std::unique_ptr<JOX::ParamContainer> prototype = makePrototype();
    auto container = prototype->clone();
    Instance instance(data, data + size, *container);
    if (JOX::Vst::restoreVst2Chunk(instance, data, static_cast<std::int64_t>(size), false) != 0)
        __builtin_trap();
    for (const std::uint32_t id : container->getParameterIds()) {
        const double value = container->getParameterValue(id);
        // NaN compares false with both limits, so the range tests alone would let it through;
        // isfinite catches it.
        if (!std::isfinite(value) || value < 0.0 || value > 1.0)
            __builtin_trap();
    }
    return 0;
}
