/*
 * Copies audio from input to output for each AAX instance and, while the plot is wanted, feeds the
 * same samples to that instance's spectrum analyser. The initialization functions give an instance
 * its id and put an FFTHelper for it in a shared table; the process functions find the helper
 * again by the id kept in the context. Spectrum values come back through the helper's callback
 * into blocks of the same context. An instance without a helper still passes its audio through.
 */
#include <plugin_aax/algorithm.h>

#include <aax/types.h>

#include <core/logger/log.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace JOX {

namespace {

/// The instances' helpers, read by the process procedures without a lock:
/// a fixed table of slots (id modulo its size). Adding and removing are
/// serialised among themselves; a removal takes the helper out of its slot,
/// waits until no process call holds it and frees it on the removing
/// thread, never on the audio thread.
class InstanceTable {
public:
    // Ids 1 and 1025 share slot 1 (1025 % 1024), so the second is refused while the first is live.
    static constexpr std::size_t Size = 1024;

    /// False when the slot of `id` is held by another live instance.
    bool add(std::uint32_t id, std::unique_ptr<FFTHelper> helper)
    {
        std::lock_guard<std::mutex> guard(writers_);
        Slot& slot = slots_[id % Size];
        if (slot.helper.load() != nullptr && slot.id.load() != id)
            return false;
        retire(slot);
        // The id goes in before the helper, so a process call that sees the new pointer also sees
        // the id that belongs to it.
        slot.id.store(id);
        slot.helper.store(helper.release());
        ++live_;
        return true;
    }

    void remove(std::uint32_t id)
    {
        std::lock_guard<std::mutex> guard(writers_);
        Slot& slot = slots_[id % Size];
        if (slot.id.load() == id)
            retire(slot);
    }

    /// The audio thread's hold on the helper of `id`, released on exit.
    class Hold {
    public:
        Hold() = default;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold()
        {
            if (users_ != nullptr)
                users_->fetch_sub(1);
        }
        FFTHelper* get() const { return helper_; }
        // Meant for a fresh Hold: a count held before would be overwritten and not given back.
        void set(std::atomic<int>* users, FFTHelper* helper)
        {
            users_ = users;
            helper_ = helper;
        }

    private:
        std::atomic<int>* users_ = nullptr;
        FFTHelper* helper_ = nullptr;
    };

    /// Fills `out` with a hold on the helper of `id` (none when absent).
    void acquire(std::uint32_t id, Hold& out)
    {
        Slot& slot = slots_[id % Size];
        // The count goes up before the pointer is read, while retire clears the pointer before it
        // reads the count. With sequentially consistent atomics either this call sees null, or
        // retire sees the count and waits, so a helper in use is not freed.
        slot.users.fetch_add(1);
        FFTHelper* helper = slot.helper.load();
        if (helper == nullptr || slot.id.load() != id) {
            slot.users.fetch_sub(1);
            return;
        }
        out.set(&slot.users, helper);
    }

    std::size_t live() const
    {
        std::lock_guard<std::mutex> guard(writers_);
        return live_;
    }

private:
    struct Slot {
        std::atomic<std::uint32_t> id{0};
        std::atomic<FFTHelper*> helper{nullptr};
        std::atomic<int> users{0};
    };

    // The caller must hold writers_, which also guards live_.
    void retire(Slot& slot)
    {
        FFTHelper* old = slot.helper.exchange(nullptr);
        if (old == nullptr)
            return;
        --live_;
        while (slot.users.load() != 0)
            std::this_thread::yield();
        delete old;
    }

    mutable std::mutex writers_;
    std::array<Slot, Size> slots_{};
    std::size_t live_ = 0;
};

InstanceTable& instances()
{
    static InstanceTable table;
    return table;
}

std::atomic<std::uint32_t> lastInstanceId{0};

template <typename T>
T* field(void* const* context, std::int32_t index)
{
    return static_cast<T*>(context[index]);
}

std::int32_t initInstance(void* const* context, std::int32_t action, int channels)
{
    auto* id = field<std::uint32_t>(context, AAXFields::InstanceId);
    if (action == AAX::InitActionAdding) {
        JOX_LOG(LogLevel::Info,
                "AAXGenericAlgorithmInitializationFunction, adding new instance, number of channels: " << channels);
        // The first id handed out is 1, not 0, the value an unused slot carries.
        const std::uint32_t next = lastInstanceId.fetch_add(1) + 1;
        *id = next;
        auto helper = std::make_unique<FFTHelper>();
        const auto* packet = field<const AAXParamPacket>(context, AAXFields::ParamPacket);
        rateToBlockCount(helper->calculator(), packet != nullptr ? packet->sampleRate : 0.0f);
        if (packet != nullptr)
            helper->calculator().setUnitMode(packet->unitMode);
        // A refused helper is freed inside add by its unique_ptr. The context keeps its id, and
        // process calls then find a different id in the slot and only copy audio.
        if (!instances().add(next, std::move(helper)))
            JOX_LOG(LogLevel::Error, "Algorithm instance " << next << " gets no analyser: its slot is taken.");
    } else if (action == AAX::InitActionRemoving) {
        JOX_LOG(LogLevel::Info, "AAXGenericAlgorithmInitializationFunction, removing instance");
        instances().remove(*id);
    }
    return 0;
}

template <int Channels>
void processInstance(void* const* context)
{
    const std::int32_t length = *field<const std::int32_t>(context, AAXFields::BufferLength);
    const std::uint32_t id = *field<const std::uint32_t>(context, AAXFields::InstanceId);
    float* const* inputs = field<float* const>(context, AAXFields::AudioIn);
    float* const* outputs = field<float* const>(context, AAXFields::AudioOut);
    // A negative length counts as no samples: -1 gives 0 and not a huge std::size_t.
    const auto n = static_cast<std::size_t>(std::max<std::int32_t>(length, 0));
    // Buffers processed in place need no copy, and memmove allows for buffers that overlap.
    for (int channel = 0; channel < Channels; ++channel)
        if (n > 0 && inputs[channel] != outputs[channel])
            std::memmove(outputs[channel], inputs[channel], n * sizeof(float));

    // The hold lasts until the function returns, so a removal waits for the whole analysis below.
    InstanceTable::Hold hold;
    instances().acquire(id, hold);
    FFTHelper* helper = hold.get();
    if (helper == nullptr)
        return;
    // The blocks belong to this call's context, so they are set anew before samples go in;
    // publishBlock writes through these pointers.
    helper->setOutputs(field<AAXSpectrumBlock>(context, AAXFields::Spectrum0),
                       field<AAXSpectrumBlock>(context, AAXFields::Spectrum1));
    FFTCalculator& calculator = helper->calculator();
    const auto* packet = field<const AAXParamPacket>(context, AAXFields::ParamPacket);
    // Fed while the editor asks for the EQ plot, as the VST3 processor does.
    const bool feed = packet != nullptr && packet->drawEqPlot == 1.0f;
    calculator.setEnabled(feed);
    if (!feed)
        return;
    if (packet->unitMode != calculator.getUnitModeValue())
        calculator.setUnitMode(packet->unitMode);
    for (int channel = 0; channel < Channels; ++channel)
        calculator.addSamples(static_cast<std::uint64_t>(channel), inputs[channel], n);
    calculator.processPending();
}

} // namespace

FFTHelper::FFTHelper()
{
    // The callback captures this, so the helper must stay at one address; the table keeps it by
    // pointer.
    calculator_.setCallback(
        [this](std::uint64_t channel, const float* values, std::uint64_t count) { publishBlock(channel, values, count); });
}

void FFTHelper::setOutputs(AAXSpectrumBlock* channel0, AAXSpectrumBlock* channel1)
{
    outputs_[0] = channel0;
    outputs_[1] = channel1;
}

void FFTHelper::publishBlock(std::uint64_t channel, const float* values, std::uint64_t count)
{
    if (channel > 1 || outputs_[channel] == nullptr || values == nullptr)
        return;
    AAXSpectrumBlock& block = *outputs_[channel];
    // A non-zero count marks a block that is still filled; the new values are dropped rather than
    // written over it.
    if (block.count != 0)
        return;
    const std::uint64_t taken = std::min<std::uint64_t>(count, AAXSpectrumBlock::Capacity);
    std::memcpy(block.values, values, taken * sizeof(float));
    // Set after the values are copied, since the count is what marks the block as filled.
    block.count = taken;
}

std::uint64_t aaxSpectrumCount(float sampleRate)
{
    // A throwaway calculator is enough here, as only the returned count is wanted.
    FFTCalculator calculator;
    return rateToBlockCount(calculator, sampleRate);
}

std::int32_t AAXGenericAlgorithmInitializationFunction(void* const* context, std::int32_t action)
{
    return initInstance(context, action, 1);
}

std::int32_t AAXGenericAlgorithmInitializationFunctionStereo(void* const* context, std::int32_t action)
{
    return initInstance(context, action, 2);
}

void AAXGenericAlgorithmProcessFunction(void* const* first, void* const* end)
{
    // Each entry from first up to end is itself a context, a table of field pointers.
    for (void* const* it = first; it != end; ++it)
        processInstance<1>(static_cast<void* const*>(*it));
}

void AAXGenericAlgorithmProcessFunctionStereo(void* const* first, void* const* end)
{
    for (void* const* it = first; it != end; ++it)
        processInstance<2>(static_cast<void* const*>(*it));
}

std::size_t aaxLiveAlgorithmInstances()
{
    return instances().live();
}

} // namespace JOX
