// The instance side of the test host: the controller it gives the three
// objects (effect id, rate, packets, automation, UI loop), the algorithm's
// context, and its audio and timer threads.
#include <test_support_aax/test_host.h>

#include <aax/types.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace vexo::test::aax {

namespace {
// Sizes each per-field array below, so valid field indices run from 0 to 9.
constexpr int FieldCount = 10;
/// The one chunk of the project's plug-ins.
constexpr AAX::CTypeID ChunkId = 0x004A4F58;
constexpr std::int32_t ParamPacketField = 1;
constexpr std::int32_t AudioInField = 3;
constexpr std::int32_t AudioOutField = 4;
constexpr std::int32_t BufferLengthField = 5;
constexpr std::int32_t MetersField = 6;
// The first private field. PrivateDataAccess admits this index and those above it.
constexpr std::int32_t InstanceIdField = 7;
constexpr std::uint32_t SpectrumBlockBytes = 4104;
// Bytes per field, by index. The two audio fields have none, because the context points them at
// its arrays of channel pointers instead.
constexpr std::uint32_t FieldSizes[FieldCount] = {4, 80, 4, 0, 0, 4, 8, 4, SpectrumBlockBytes, SpectrumBlockBytes};
} // namespace

AAX::Result TestViewContainer::GetModifiers(std::uint32_t* out)
{
    // Checked before the write. The answer is the public `modifiers` member, which a test sets
    // beforehand.
    if (out == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *out = modifiers;
    return AAX_SUCCESS;
}

AAX::Result TestViewContainer::SetViewSize(AAX_Point& size)
{
    // Recorded before the answer is given, so a request that `sizeAnswer` refuses still shows up
    // in the list.
    sizeRequests.push_back(size);
    return sizeAnswer;
}

AAX::Result TestViewContainer::HandleParameterMouseDown(AAX::CParamID id, std::uint32_t mask)
{
    // A null id is kept as an empty text, since a std::string can't be built from null.
    mouseDowns.emplace_back(id != nullptr ? id : "", mask);
    return AAX_SUCCESS;
}

/// The algorithm's memory of one instance: one buffer per field, the field
/// pointers the procedures see, the packets posted since the last process
/// call, and the lock the host holds while the audio or the timer thread
/// works on the private fields.
struct AaxInstance::Context {
    // The constructor gives the buffers their size and it must not change afterwards: `fields`
    // holds raw pointers into them, which a reallocation would leave dangling.
    std::array<std::vector<unsigned char>, FieldCount> buffers;
    std::array<void*, FieldCount> fields{};
    std::vector<std::vector<float>> inputs;
    std::vector<std::vector<float>> outputs;
    // Room for the two channels of a stereo instance; with mono the second pointer stays null.
    std::array<float*, 2> inputPointers{};
    std::array<float*, 2> outputPointers{};
    std::int32_t length = 0;
    std::mutex lock;
    // Keyed by field, so of several packets posted to one field between two deliveries the last
    // one counts.
    std::map<std::int32_t, std::vector<unsigned char>> pending;
    AAX_CProcessProc process = nullptr;
    AAX_CInstanceInitProc init = nullptr;
    // Tells the destructor whether there is an algorithm instance to remove.
    bool added = false;

    // Every field first points at its own zeroed buffer; the three audio fields are then
    // redirected.
    Context()
    {
        for (int i = 0; i < FieldCount; ++i) {
            buffers[static_cast<std::size_t>(i)].assign(FieldSizes[i], 0);
            fields[static_cast<std::size_t>(i)] = buffers[static_cast<std::size_t>(i)].data();
        }
        // These point at members of the context, so process() can change channels and length
        // without touching `fields` again.
        fields[AudioInField] = inputPointers.data();
        fields[AudioOutField] = outputPointers.data();
        fields[BufferLengthField] = &length;
    }

    /// The packets posted since the last call reach the algorithm's ports.
    void deliverPackets()
    {
        for (auto& [field, bytes] : pending) {
            auto& buffer = buffers[static_cast<std::size_t>(field)];
            // Copies no more than the field holds. A shorter packet leaves the rest as it was: 4
            // bytes sent to the 80-byte field change its first 4 only.
            std::memcpy(buffer.data(), bytes.data(), std::min(buffer.size(), bytes.size()));
        }
        // Without this, old packets would be copied again at the next call and overwrite what was
        // written to the field since.
        pending.clear();
    }
};

/// The host's side of the instance that its three objects share.
class AaxInstance::Controller : public AAX_IController, public AAX_IAutomationHost, public AAX_IHostRunLoop {
public:
    Controller(AaxInstance& owner, const InstanceOptions& options) : owner_(owner), options_(options) {}

    AAX::Result GetEffectID(AAX_CString* id) const override
    {
        if (id == nullptr)
            return AAX_ERROR_NULL_OBJECT;
        id->Set(options_.effectId.c_str());
        return AAX_SUCCESS;
    }
    AAX::Result GetSampleRate(float* rate) const override
    {
        if (rate == nullptr)
            return AAX_ERROR_NULL_OBJECT;
        *rate = options_.sampleRate;
        return AAX_SUCCESS;
    }
    // Copies the data and leaves the algorithm's buffer alone, so the plug-in may reuse its memory
    // at once and the algorithm sees the change at the next deliverPackets.
    AAX::Result PostPacket(AAX::CFieldIndex field, const void* data, std::uint32_t size) override
    {
        if (field < 0 || field >= FieldCount || data == nullptr)
            return AAX_ERROR_INVALID_ARGUMENT;
        // The mutex is not recursive, so a packet must not be posted from inside the process call,
        // the algorithm's init or a direct-data wake-up, which run with it held.
        std::lock_guard<std::mutex> guard(owner_.context_->lock);
        const auto* bytes = static_cast<const unsigned char*>(data);
        owner_.context_->pending[field].assign(bytes, bytes + size);
        return AAX_SUCCESS;
    }
    // Null tells the plug-in that the host does not offer this service; the options decide, here
    // and for the run loop.
    AAX_IAutomationHost* AutomationHost() override { return options_.automation ? this : nullptr; }
    AAX_IHostRunLoop* HostRunLoop() override { return options_.uiLoop ? this : nullptr; }

    // Calls back into the parameters object before returning, so the plug-in must be ready to be
    // re-entered while it sends the request. The result is that of its own update.
    AAX::Result PostSetValueRequest(AAX::CParamID id, double value) override
    {
        owner_.events_.push_back({AutomationEvent::Set, id, value});
        // The host takes the value and reports it back as its update.
        return owner_.parameters_->UpdateParameterNormalizedValue(
            id, value, restoring ? AAX::UpdateSourceChunk : AAX::UpdateSourceParameter);
    }
    // Only recorded: unlike a set request, it causes no update.
    AAX::Result PostCurrentValue(AAX::CParamID id, double value) override
    {
        owner_.events_.push_back({AutomationEvent::Current, id, value});
        return AAX_SUCCESS;
    }
    // Touch and release have no value, so their events carry 0.0.
    AAX::Result PostTouchRequest(AAX::CParamID id) override
    {
        owner_.events_.push_back({AutomationEvent::Touch, id, 0.0});
        return AAX_SUCCESS;
    }
    AAX::Result PostReleaseRequest(AAX::CParamID id) override
    {
        owner_.events_.push_back({AutomationEvent::Release, id, 0.0});
        return AAX_SUCCESS;
    }
    // Reports each parameter as untouched, whatever touch requests came before.
    AAX::Result GetTouchState(AAX::CParamID, bool* touched) override
    {
        if (touched != nullptr)
            *touched = false;
        return AAX_SUCCESS;
    }

    // A handler has one timer: registering it again replaces the interval and restarts the wait.
    // Counting starts now, so the first tick comes after a full interval.
    AAX::Result RegisterTimer(AAX_ITimerHandler* handler, std::uint32_t intervalMs) override
    {
        std::lock_guard<std::mutex> guard(timerLock_);
        timers_[handler] = {std::chrono::milliseconds(intervalMs), std::chrono::steady_clock::now()};
        return AAX_SUCCESS;
    }
    AAX::Result UnregisterTimer(AAX_ITimerHandler* handler) override
    {
        std::lock_guard<std::mutex> guard(timerLock_);
        timers_.erase(handler);
        return AAX_SUCCESS;
    }
    // Works in two passes: due timers are collected under the lock, then run without it, because
    // OnTimer may register or unregister timers and these calls take the same lock.
    int pump()
    {
        std::vector<AAX_ITimerHandler*> due;
        {
            std::lock_guard<std::mutex> guard(timerLock_);
            const auto now = std::chrono::steady_clock::now();
            for (auto& [handler, timer] : timers_) {
                if (now - timer.last >= timer.interval) {
                    // Set to the present, not moved on by one interval, so missed ticks are not
                    // made up: a 30 ms timer pumped after 100 ms runs once and is due again 30 ms
                    // later.
                    timer.last = now;
                    due.push_back(handler);
                }
            }
        }
        int ran = 0;
        for (AAX_ITimerHandler* handler : due) {
            {
                // A handler that ran earlier in this pass may have unregistered this one, and
                // perhaps destroyed it, so its pointer is used only if it is still in the map.
                std::lock_guard<std::mutex> guard(timerLock_);
                if (timers_.count(handler) == 0)
                    continue;
            }
            handler->OnTimer();
            ++ran;
        }
        return ran;
    }

    // True while restoreChunk runs SetChunk; it selects the source that PostSetValueRequest
    // reports.
    bool restoring = false;

private:
    struct Timer {
        std::chrono::milliseconds interval;
        std::chrono::steady_clock::time_point last;
    };
    AaxInstance& owner_;
    InstanceOptions options_;
    std::mutex timerLock_;
    std::map<AAX_ITimerHandler*, Timer> timers_;
};

namespace {

/// The private-data access of a wake-up, over the context's own buffers.
class PrivateDataAccess : public AAX_IPrivateDataAccess {
public:
    // Takes no lock of its own. wakeDirectData holds the context's lock for as long as this object
    // exists.
    explicit PrivateDataAccess(std::array<std::vector<unsigned char>, FieldCount>& buffers) : buffers_(buffers) {}
    AAX::Result ReadPortDirect(AAX::CFieldIndex field, std::uint32_t offset, std::uint32_t size,
                               void* buffer) override
    {
        const auto* bytes = locate(field, offset, size);
        if (bytes == nullptr || buffer == nullptr)
            return AAX_ERROR_INVALID_ARGUMENT;
        std::memcpy(buffer, bytes, size);
        return AAX_SUCCESS;
    }
    AAX::Result WritePortDirect(AAX::CFieldIndex field, std::uint32_t offset, std::uint32_t size,
                                const void* buffer) override
    {
        auto* bytes = locate(field, offset, size);
        if (bytes == nullptr || buffer == nullptr)
            return AAX_ERROR_INVALID_ARGUMENT;
        std::memcpy(bytes, buffer, size);
        return AAX_SUCCESS;
    }

private:
    // Returns null unless the field is private and the whole range lies inside it; read and write
    // both depend on this check.
    unsigned char* locate(AAX::CFieldIndex field, std::uint32_t offset, std::uint32_t size)
    {
        if (field < InstanceIdField || field >= FieldCount)
            return nullptr;
        auto& buffer = buffers_[static_cast<std::size_t>(field)];
        // Written as a subtraction because offset + size could wrap around in 32 bits. In a
        // 4104-byte field, offset 4100 leaves 4 bytes, so a size of 8 is refused.
        if (offset > buffer.size() || size > buffer.size() - offset)
            return nullptr;
        return buffer.data() + offset;
    }
    std::array<std::vector<unsigned char>, FieldCount>& buffers_;
};

} // namespace

// An unknown id becomes an empty effect, which createObjects turns into an error text. The effect
// passed on is a temporary that ends with the construction, so its address must not be kept.
AaxInstance::AaxInstance(AaxModule& module, const InstanceOptions& options)
    : AaxInstance(module.effect(options.effectId) != nullptr ? *module.effect(options.effectId) : RecordedEffect{},
                  options)
{
}

// Controller and context must exist before createObjects, since the plug-in's objects may post
// packets while they initialise.
AaxInstance::AaxInstance(const RecordedEffect& effect, const InstanceOptions& options)
    : controller_(std::make_unique<Controller>(*this, options)), context_(std::make_unique<Context>())
{
    // Fixes the channel count for the instance's life; process() takes it from the size of
    // `inputs`.
    const std::size_t channels = options.stereo ? 2 : 1;
    context_->inputs.assign(channels, {});
    context_->outputs.assign(channels, {});
    createObjects(&effect, options);
    if (ready())
        addAlgorithmInstance();
}

// Any early return leaves a text in `error_`, which makes ready() false. Objects created up to
// then stay in their members, and the destructor cleans them up.
void AaxInstance::createObjects(const RecordedEffect* effect, const InstanceOptions& options)
{
    if (effect == nullptr || effect->components.empty()) {
        error_ = "no effect " + options.effectId + " registered";
        return;
    }
    // Looks at the first component alone, and skips its DSP procedures. If several are native, the
    // last one is used.
    for (const auto& process : effect->components.front().processes) {
        if (process.native) {
            context_->process = process.process;
            context_->init = process.init;
        }
    }
    const auto proc = [effect](AAX::ProcPtrId id) {
        const auto found = effect->procs.find(id);
        return found != effect->procs.end() ? found->second : nullptr;
    };
    auto* makeParameters = reinterpret_cast<AAX_CreateEffectParametersProc>(proc(AAX::ProcPtrEffectParameters));
    auto* makeDirectData = reinterpret_cast<AAX_CreateEffectDirectDataProc>(proc(AAX::ProcPtrEffectDirectData));
    auto* makeGUI = reinterpret_cast<AAX_CreateEffectGUIProc>(proc(AAX::ProcPtrEffectGUI));
    // A missing GUI procedure is no error, as an instance can run without one.
    if (makeParameters == nullptr || makeDirectData == nullptr || context_->process == nullptr) {
        error_ = "effect " + options.effectId + " lacks a procedure";
        return;
    }
    // Stored before Initialize, so a set request sent during initialisation already finds the
    // object to echo to.
    parameters_ = makeParameters();
    if (parameters_ == nullptr || parameters_->Initialize(controller_.get()) != AAX_SUCCESS) {
        error_ = "the parameters object did not initialise";
        return;
    }
    // Direct data and GUI receive the parameters object and so come after it. Their own results do
    // not make the instance fail.
    directData_ = makeDirectData();
    if (directData_ != nullptr)
        (void)directData_->Initialize(controller_.get(), parameters_);
    if (options.gui && makeGUI != nullptr) {
        gui_ = makeGUI();
        if (gui_ != nullptr)
            (void)gui_->Initialize(controller_.get(), parameters_);
    }
    (void)parameters_->GenerateCoefficients();
}

void AaxInstance::addAlgorithmInstance()
{
    audio_.run([this] {
        std::lock_guard<std::mutex> guard(context_->lock);
        // Packets go in first, so init already sees the coefficients that createObjects had
        // generated.
        context_->deliverPackets();
        if (context_->init != nullptr)
            (void)context_->init(context_->fields.data(), AAX::InitActionAdding);
        // Set even without an init procedure.
        context_->added = true;
    });
}

AaxInstance::~AaxInstance()
{
    // The algorithm goes first and on the audio thread, where it was added, while the three
    // objects still exist.
    if (context_->added) {
        audio_.run([this] {
            std::lock_guard<std::mutex> guard(context_->lock);
            if (context_->init != nullptr)
                (void)context_->init(context_->fields.data(), AAX::InitActionRemoving);
        });
    }
    // GUI and direct data go before the parameters object, because both were given a pointer to
    // it. The controller outlives this body, so they can still unregister timers in Uninitialize.
    if (gui_ != nullptr) {
        (void)gui_->Uninitialize();
        delete gui_;
    }
    if (directData_ != nullptr) {
        (void)directData_->Uninitialize();
        delete directData_;
    }
    if (parameters_ != nullptr) {
        (void)parameters_->Uninitialize();
        delete parameters_;
    }
}

AAX::Result AaxInstance::setParameter(const std::string& id, double normalized)
{
    const AAX::Result result =
        parameters_->UpdateParameterNormalizedValue(id.c_str(), normalized, AAX::UpdateSourceParameter);
    // Packets are sent even if the update was refused; the caller gets the update's result.
    dispatchPackets();
    return result;
}

double AaxInstance::parameter(const std::string& id) const
{
    // Lies outside the normalized range of 0 to 1, so it shows when the object wrote no value.
    double value = -1.0;
    (void)parameters_->GetParameterNormalizedValue(id.c_str(), &value);
    return value;
}

std::vector<std::string> AaxInstance::parameterIds() const
{
    std::vector<std::string> ids;
    std::int32_t count = 0;
    (void)parameters_->GetNumberOfParameters(&count);
    for (std::int32_t i = 0; i < count; ++i) {
        AAX_CString id;
        // An index without an id is skipped, so the list can be shorter than the count.
        if (parameters_->GetParameterIDFromIndex(i, &id) == AAX_SUCCESS)
            ids.push_back(id.StdString());
    }
    return ids;
}

void AaxInstance::dispatchPackets()
{
    (void)parameters_->GenerateCoefficients();
}

// Delivers packets, lays out the buffers, makes the call and copies the result, all under the
// lock, so a wake-up can't touch the private fields in between.
std::vector<std::vector<float>> AaxInstance::process(const std::vector<std::vector<float>>& input)
{
    std::vector<std::vector<float>> output;
    audio_.run([&] {
        std::lock_guard<std::mutex> guard(context_->lock);
        Context& c = *context_;
        c.deliverPackets();
        const std::size_t channels = c.inputs.size();
        for (std::size_t ch = 0; ch < channels; ++ch) {
            // A channel the caller left out becomes empty, and surplus input channels are ignored.
            c.inputs[ch] = ch < input.size() ? input[ch] : std::vector<float>();
            // Pre-filled with a value other than zero, so samples the algorithm did not write
            // stand out from silence.
            c.outputs[ch].assign(c.inputs[ch].size(), -7.0f);
            // Taken anew each time, because the assignments above may have moved the vectors'
            // memory.
            c.inputPointers[ch] = c.inputs[ch].data();
            c.outputPointers[ch] = c.outputs[ch].data();
        }
        // The first channel sets the length for the others too, which is why they must be equally
        // long.
        c.length = static_cast<std::int32_t>(c.inputs.front().size());
        void* instance = c.fields.data();
        // The procedure takes a range of instances as begin and end pointers; here the range holds
        // one.
        void* const instances[1] = {instance};
        c.process(instances, instances + 1);
        output = c.outputs;
    });
    return output;
}

AAX::Result AaxInstance::wakeDirectData()
{
    // Remains the answer if the effect created no direct-data object.
    AAX::Result result = AAX_ERROR_NULL_OBJECT;
    timer_.run([&] {
        std::lock_guard<std::mutex> guard(context_->lock);
        PrivateDataAccess access(context_->buffers);
        if (directData_ != nullptr)
            result = directData_->TimerWakeup(&access);
    });
    return result;
}

// Returns a copy made under the lock. Packets still waiting in `pending` are not in it until the
// next process call.
std::vector<unsigned char> AaxInstance::fieldBytes(std::int32_t field)
{
    std::lock_guard<std::mutex> guard(context_->lock);
    if (field < 0 || field >= FieldCount)
        return {};
    return context_->buffers[static_cast<std::size_t>(field)];
}

// A range that does not fit the field is dropped without notice, while an index outside the ten
// fields makes at() throw.
void AaxInstance::writeField(std::int32_t field, std::uint32_t offset, const void* data, std::uint32_t size)
{
    audio_.run([&] {
        std::lock_guard<std::mutex> guard(context_->lock);
        auto& buffer = context_->buffers.at(static_cast<std::size_t>(field));
        if (offset <= buffer.size() && size <= buffer.size() - offset)
            std::memcpy(buffer.data() + offset, data, size);
    });
}

std::optional<std::vector<unsigned char>> AaxInstance::saveChunk(AAX::Result* result)
{
    std::uint32_t size = 0;
    AAX::Result answer = parameters_->GetChunkSize(ChunkId, &size);
    std::vector<unsigned char> chunk;
    if (answer == AAX_SUCCESS) {
        // Filled with 0xEE and not zero, so bytes the plug-in failed to write can be noticed.
        chunk.assign(AAX_CHUNK_HEADER_SIZE + size, 0xEE);
        answer = parameters_->GetChunk(ChunkId, reinterpret_cast<AAX_SPlugInChunk*>(chunk.data()));
    }
    if (result != nullptr)
        *result = answer;
    if (answer != AAX_SUCCESS)
        return std::nullopt;
    // The host keeps the header and the bytes the plug-in declared.
    std::int32_t declared = 0;
    // Copied out of the bytes, which avoids reading an int through a pointer of another type.
    std::memcpy(&declared, chunk.data(), sizeof declared);
    // The plug-in may declare less than GetChunkSize promised, not more: with 100 promised, 60
    // keeps the header and 60 bytes, and 120 gives no chunk. `result` still holds GetChunk's
    // success in that case.
    if (declared < 0 || static_cast<std::size_t>(declared) > size)
        return std::nullopt;
    chunk.resize(AAX_CHUNK_HEADER_SIZE + static_cast<std::size_t>(declared));
    return chunk;
}

AAX::Result AaxInstance::restoreChunk(const std::vector<unsigned char>& chunk)
{
    if (chunk.size() < AAX_CHUNK_HEADER_SIZE)
        return AAX_ERROR_INVALID_ARGUMENT;
    // The plug-in reads the header and fSize bytes; a copy with room for
    // the fixed header type.
    std::vector<unsigned char> copy(chunk);
    // Only ever grows the copy, so a long chunk keeps all its bytes.
    copy.resize(std::max(copy.size(), sizeof(AAX_SPlugInChunk)));
    // Has to surround SetChunk, so that set requests sent from within it are echoed with the chunk
    // source and later ones are not.
    controller_->restoring = true;
    const AAX::Result result = parameters_->SetChunk(ChunkId, reinterpret_cast<const AAX_SPlugInChunk*>(copy.data()));
    controller_->restoring = false;
    // The restored values reach the algorithm through packets, like any other change.
    dispatchPackets();
    return result;
}

int AaxInstance::pumpUI()
{
    return controller_->pump();
}

bool AaxInstance::pumpUIUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    // The condition is tested before the clock, so one that already holds succeeds without
    // pumping, and one met by the last pump counts even if the deadline has passed by then.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        pumpUI();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

AAX::Result AaxInstance::setViewContainer(AAX_IViewContainer* container)
{
    return gui_ != nullptr ? gui_->SetViewContainer(container) : AAX_ERROR_NULL_OBJECT;
}

} // namespace vexo::test::aax
