// The unit link operations of a unit proxy, the sender queue of the link's
// writes, and the delivery of what units report to parameter listeners.
#include "unit_link_p.h"

#include "runtime_p.h"
#include "link_queue_p.h"
#include "units_p.h"

#include <runtime/imulti_channel_manager.h>
#include <unit/frame_writer.h>
#include <unit/imessage.h>
#include <unit/message_header.h>
#include <unit/message_type.h>
#include <unit/reply_messages.h>
#include <unit/simple_seq_generator.h>

#include <core/logger/log.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace JOX::detail {
namespace {

constexpr std::uint8_t wholeUnit = 250;
constexpr std::uint8_t allChannels = 249;
/// Frames the sender queue holds before it refuses more.
constexpr std::size_t outboxLimit = 4096;
/// How long the sender keeps looking for the next write once the queue ran
/// empty, before it sleeps and a write must wake it.
constexpr std::chrono::microseconds senderLinger{50};
/// Pooled frame blocks made ready when the sender starts: a burst of that
/// many writes waiting at once (a bulk application of a large product)
/// takes no allocation on the writers' threads.
constexpr std::size_t reservedLinkFrames = 512;

void putU16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

/// A unit frame from a client: address A the unit, B the client; wrapped for
/// a virtual channel other than the whole unit when `wrap` is set.
std::vector<std::uint8_t> linkFrame(std::uint32_t unit, std::uint32_t client, std::uint8_t type, std::uint8_t sequence,
                                    std::span<const std::uint8_t> payload, std::uint8_t vid, bool wrap)
{
    const bool wrapped = wrap && vid != wholeUnit;
    const std::size_t length = payload.size() + (wrapped ? 2 : 0);
    std::vector<std::uint8_t> frame;
    frame.reserve(MessageFrame::HeaderSize + length);
    frame.push_back(MessageFrame::Version);
    frame.push_back(wrapped ? MessageType::ChannelWrapper : type);
    putU16(frame, static_cast<std::uint16_t>(length));
    putU32(frame, unit);
    putU32(frame, client);
    frame.push_back(sequence);
    if (wrapped) {
        frame.push_back(vid);
        frame.push_back(type);
    }
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

/// Reads fields of a payload, checking each against the bytes left.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool u8(std::uint8_t& out)
    {
        if (at_ + 1 > bytes_.size())
            return false;
        out = bytes_[at_++];
        return true;
    }
    bool u16(std::uint16_t& out)
    {
        if (at_ + 2 > bytes_.size())
            return false;
        out = static_cast<std::uint16_t>(bytes_[at_] | (bytes_[at_ + 1] << 8));
        at_ += 2;
        return true;
    }
    bool u32(std::uint32_t& out)
    {
        if (at_ + 4 > bytes_.size())
            return false;
        out = 0;
        for (int i = 0; i < 4; ++i)
            out |= static_cast<std::uint32_t>(bytes_[at_ + i]) << (8 * i);
        at_ += 4;
        return true;
    }
    std::span<const std::uint8_t> take(std::size_t count)
    {
        if (at_ + count > bytes_.size())
            return {};
        const auto part = bytes_.subspan(at_, count);
        at_ += count;
        return part;
    }
    bool done() const { return at_ == bytes_.size(); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// Sender queue ---------------------------------------------------------------

/// The link's writes on their way to the sender thread. Writers take no lock
/// and make no system call while the sender is busy or about to look again:
/// a write claims a slot of a lock-free queue, builds into it, and wakes the
/// sender only when it has gone to sleep. A slot holds its frame either as a
/// pooled block (parameter writes, built in place) or as a byte vector (the
/// rarer requests). After the queue runs empty the sender keeps looking for a
/// short while before it sleeps, so the next change of a gesture or an
/// automation run finds it awake.
class Outbox {
public:
    static Outbox& instance()
    {
        // Never destroyed: proxies may send during static destruction.
        static Outbox* outbox = new Outbox();
        return *outbox;
    }

    bool push(Runtime& runtime, std::uint32_t elementId, std::vector<std::uint8_t> frame)
    {
        return push(runtime, [&](Item& item) {
            item.elementId = elementId;
            item.bytes = std::move(frame);
        });
    }

    bool push(Runtime& runtime, std::uint32_t elementId, FramePtr frame, std::uint32_t size)
    {
        return push(runtime, [&](Item& item) {
            item.elementId = elementId;
            item.block = std::move(frame);
            item.size = size;
        });
    }

    void flush()
    {
        std::unique_lock<std::mutex> lock(sentMutex_);
        const std::uint64_t target = queue_.claimed();
        ++flushWaiters_;
        sentWake_.wait(lock, [&] { return flushed(target); });
        --flushWaiters_;
    }

    /// Like `flush`, giving up after `limit`; false when frames were still
    /// queued then.
    bool flushFor(std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(sentMutex_);
        const std::uint64_t target = queue_.claimed();
        ++flushWaiters_;
        const bool done = sentWake_.wait_for(lock, limit, [&] { return flushed(target); });
        --flushWaiters_;
        return done;
    }

    /// Ends the sender at its next turn and drops what is still queued, then
    /// waits (at most `limit`) for the sender to finish the frame it is
    /// sending, so that nothing of it runs on once the runtime is gone.
    /// False when it did not finish in time.
    bool stop(std::chrono::milliseconds limit)
    {
        {
            const std::lock_guard<std::mutex> lock(lifeMutex_);
            running_.store(false);
            generation_.fetch_add(1);
            Item dropped;
            while (queue_.pop([&](Item& item) { std::swap(dropped, item); })) {
                dropped.clear();
                sent_.fetch_add(1);
            }
        }
        wakeSender();
        notifyFlushers(true);
        if (senderThread_.load() == std::this_thread::get_id())
            return true;
        std::unique_lock<std::mutex> lock(sentMutex_);
        return sentWake_.wait_for(lock, limit, [&] { return !reading_.load(); });
    }

private:
    struct Item {
        std::uint32_t elementId = 0;
        FramePtr block;
        std::uint32_t size = 0;
        std::vector<std::uint8_t> bytes;

        std::span<const std::uint8_t> frame() const
        {
            if (block)
                return {reinterpret_cast<const std::uint8_t*>(block.get()), size};
            return bytes;
        }
        void clear()
        {
            block.reset();
            size = 0;
            bytes.clear();
        }
    };

    template <class Fill>
    bool push(Runtime& runtime, Fill&& fill)
    {
        if (!running_.load(std::memory_order_acquire))
            startSender(runtime);
        if (!queue_.push(fill))
            return false;
        // Paired with the sender's fence between announcing its sleep and
        // its last look: either it sees this item or this sees it asleep.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (senderAsleep_.load(std::memory_order_relaxed) && senderAsleep_.exchange(false))
            wakeSender();
        return true;
    }

    void startSender(Runtime& runtime)
    {
        const std::lock_guard<std::mutex> lock(lifeMutex_);
        if (running_.load())
            return;
        FramePool::reserve(reservedLinkFrames);
        runtime_.store(&runtime);
        const std::uint64_t generation = generation_.fetch_add(1) + 1;
        running_.store(true, std::memory_order_release);
        // Detached: a stop may come from a thread that holds the runtime's
        // locks this one needs; it ends at its next turn.
        std::thread([this, generation] { run(generation); }).detach();
    }

    void run(std::uint64_t generation)
    {
        // One reader at a time: a sender that a stop ended may still be
        // finishing its last frame when the next one starts.
        while (reading_.exchange(true))
            reading_.wait(true);
        senderThread_.store(std::this_thread::get_id());
        Item sending;
        while (generation == generation_.load()) {
            if (!queue_.pop([&](Item& item) { std::swap(sending, item); })) {
                awaitWork(generation);
                continue;
            }
            Runtime* runtime = runtime_.load();
            if (!runtime->sendFrame(sending.elementId, sending.frame()))
                JOX_LOG(LogLevel::Debug, "Unit link frame not delivered to " << sending.elementId);
            sending.clear(); // the pooled block goes back at once
            sent_.fetch_add(1);
            notifyFlushers(false);
        }
        senderThread_.store(std::thread::id());
        {
            const std::lock_guard<std::mutex> lock(sentMutex_);
            reading_.store(false);
        }
        reading_.notify_all();
        sentWake_.notify_all();
    }

    /// Looks for work a little longer, then sleeps until a writer wakes the
    /// sender or a stop ends it.
    void awaitWork(std::uint64_t generation)
    {
        const auto lookUntil = std::chrono::steady_clock::now() + senderLinger;
        while (std::chrono::steady_clock::now() < lookUntil)
            if (queue_.ready() || generation != generation_.load(std::memory_order_relaxed))
                return;
        const std::uint32_t epoch = wakeEpoch_.load(std::memory_order_acquire);
        senderAsleep_.store(true, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (queue_.ready() || generation != generation_.load()) {
            senderAsleep_.store(false, std::memory_order_relaxed);
            return;
        }
        wakeEpoch_.wait(epoch, std::memory_order_acquire);
    }

    void wakeSender()
    {
        wakeEpoch_.fetch_add(1, std::memory_order_release);
        wakeEpoch_.notify_one();
    }

    bool flushed(std::uint64_t target) const { return !running_.load() || sent_.load() >= target; }

    /// Wakes the threads in `flush`; `always` also when none was seen.
    void notifyFlushers(bool always)
    {
        if (!always && flushWaiters_.load() == 0)
            return;
        { const std::lock_guard<std::mutex> lock(sentMutex_); }
        sentWake_.notify_all();
    }

    LinkQueue<Item> queue_{outboxLimit};
    std::mutex lifeMutex_; // start and stop of the sender, never on a write
    std::atomic<bool> running_{false};
    std::atomic<std::uint64_t> generation_{0};
    std::atomic<Runtime*> runtime_{nullptr};
    std::atomic<bool> reading_{false};
    std::atomic<std::thread::id> senderThread_{};
    std::atomic<bool> senderAsleep_{false};
    std::atomic<std::uint32_t> wakeEpoch_{0};
    std::atomic<std::uint64_t> sent_{0};
    std::mutex sentMutex_;
    std::condition_variable sentWake_;
    std::atomic<int> flushWaiters_{0};
};

// Parameter listeners --------------------------------------------------------

class Listeners {
public:
    static Listeners& instance()
    {
        static Listeners* listeners = new Listeners();
        return *listeners;
    }

    void add(IParameterChangeListener* listener, std::uint32_t unit)
    {
        if (listener == nullptr)
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        entries_[next_++] = {listener, unit};
    }

    void remove(IParameterChangeListener* listener, std::uint32_t unit)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        std::erase_if(entries_, [&](const auto& item) {
            return item.second.listener == listener && item.second.unit == unit;
        });
        if (std::this_thread::get_id() == callbackThread_)
            return;
        done_.wait(lock, [&] { return current_ != listener; });
    }

    /// Calls `call` for every listener of `unit`, one at a time.
    template <class Call>
    void forEach(std::uint32_t unit, const Call& call)
    {
        std::vector<std::uint64_t> tokens;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const auto& [token, entry] : entries_)
                if (entry.unit == unit)
                    tokens.push_back(token);
        }
        for (const std::uint64_t token : tokens) {
            IParameterChangeListener* listener = nullptr;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                const auto it = entries_.find(token);
                if (it == entries_.end())
                    continue;
                listener = it->second.listener;
                current_ = listener;
                callbackThread_ = std::this_thread::get_id();
            }
            try {
                call(*listener);
            } catch (const std::exception& e) {
                JOX_LOG(LogLevel::Error, "Exception: " << e.what());
            } catch (...) {
                JOX_LOG(LogLevel::Error, "Unexpected exception!");
            }
            std::lock_guard<std::mutex> lock(mutex_);
            current_ = nullptr;
            callbackThread_ = std::thread::id();
            done_.notify_all();
        }
    }

private:
    struct Entry {
        IParameterChangeListener* listener = nullptr;
        std::uint32_t unit = 0;
    };
    std::mutex mutex_;
    std::condition_variable done_;
    std::map<std::uint64_t, Entry> entries_;
    std::uint64_t next_ = 1;
    const void* current_ = nullptr;
    std::thread::id callbackThread_;
};

/// Splits a frame into its type, channel and body; false when it is not a
/// well-formed unit frame.
bool splitFrame(std::span<const std::uint8_t> frame, std::uint8_t& type, std::uint8_t& channel,
                std::uint8_t& sequence, std::span<const std::uint8_t>& body)
{
    if (frame.size() < MessageFrame::HeaderSize || frame[0] != MessageFrame::Version)
        return false;
    const std::size_t length = frame[2] | (frame[3] << 8);
    if (frame.size() != MessageFrame::HeaderSize + length)
        return false;
    type = frame[1];
    sequence = frame[12];
    channel = wholeUnit;
    body = frame.subspan(MessageFrame::HeaderSize);
    if (type == MessageType::ChannelWrapper) {
        if (body.size() < 2)
            return false;
        channel = body[0];
        type = body[1];
        body = body.subspan(2);
    }
    return true;
}

std::shared_ptr<IReplyMessage> askUnit(Runtime& runtime, std::uint32_t unit, std::uint32_t client, std::uint8_t type,
                                       std::span<const std::uint8_t> payload)
{
    const std::uint8_t sequence = SimpleSeqGenerator::getInstance()->next();
    const auto frame = linkFrame(unit, client, type, sequence, payload, wholeUnit, false);
    flushUnitLinkFrames();
    return runtime.sendAndWait(unit, frame, runtime.options().replyTimeoutMs);
}

/// Mode settings of one unit through its proxy.
class MultiChannelManager final : public IMultiChannelManager {
public:
    MultiChannelManager(Runtime& runtime, std::uint32_t unit, std::uint32_t client, std::uint8_t vid)
        : runtime_(runtime), unit_(unit), client_(client), vid_(vid)
    {
    }

    bool setUnitMode(std::uint8_t mode, std::uint8_t submode) override
    {
        const std::uint8_t payload[] = {mode, submode, vid_};
        return queueUnitLinkFrame(runtime_, unit_,
                                  linkFrame(unit_, client_, MessageType::UnitModeSet, 0, payload, wholeUnit, false));
    }

    std::shared_ptr<const UnitModeReport> getUnitModeSetup() override
    {
        const std::uint8_t payload[] = {vid_};
        const auto reply = askUnit(runtime_, unit_, client_, MessageType::UnitModesQuery, payload);
        const auto* raw = dynamic_cast<const RawReply*>(reply.get());
        if (raw == nullptr || raw->getType() != ReplyType::UnitModes)
            return nullptr;
        std::uint8_t vid = 0;
        auto modes = decodeUnitModes(raw->getPayload(), vid);
        return modes ? std::make_shared<const UnitModeReport>(std::move(*modes)) : nullptr;
    }

    bool setUnitModeStatus(const std::uint8_t* flags, const std::uint8_t* modes, std::uint8_t count) override
    {
        if (count != 0 && (flags == nullptr || modes == nullptr))
            return false;
        std::vector<std::uint8_t> payload{count};
        payload.insert(payload.end(), flags, flags + count);
        payload.insert(payload.end(), modes, modes + count);
        return queueUnitLinkFrame(runtime_, unit_,
                                  linkFrame(unit_, client_, MessageType::UnitModeStatus, 0, payload, wholeUnit, false));
    }

private:
    Runtime& runtime_;
    std::uint32_t unit_;
    std::uint32_t client_;
    std::uint8_t vid_;
};

} // namespace

bool queueUnitLinkFrame(Runtime& runtime, std::uint32_t elementId, std::vector<std::uint8_t> frame)
{
    return !frame.empty() && Outbox::instance().push(runtime, elementId, std::move(frame));
}

bool queueUnitLinkFrame(Runtime& runtime, std::uint32_t elementId, FramePtr frame, std::uint32_t size)
{
    return frame && size != 0 && Outbox::instance().push(runtime, elementId, std::move(frame), size);
}

void flushUnitLinkFrames()
{
    Outbox::instance().flush();
}

void stopUnitLinkFrames()
{
    // What plug-ins queued last (a pairing's end when they close) still goes
    // out: the units would otherwise keep a client that is gone.
    if (!Outbox::instance().flushFor(std::chrono::seconds(2)))
        JOX_LOG(LogLevel::Warning, "Runtime: unit link frames still queued when it stopped were dropped.");
    if (!Outbox::instance().stop(std::chrono::seconds(2)))
        JOX_LOG(LogLevel::Warning, "Runtime: the unit link's sender did not finish its last frame when it stopped.");
}

void addParameterListener(IParameterChangeListener* listener, std::uint32_t unit)
{
    Listeners::instance().add(listener, unit);
}

void removeParameterListener(IParameterChangeListener* listener, std::uint32_t unit)
{
    Listeners::instance().remove(listener, unit);
}

std::optional<UnitStateReport> decodeUnitState(std::span<const std::uint8_t> body, std::uint8_t& vid)
{
    Reader in(body);
    UnitStateReport state;
    std::uint8_t setups = 0, byteCount = 0, wordCount = 0, reserved = 0;
    if (!in.u8(vid) || !in.u8(state.activeSetup) || !in.u8(setups) || !in.u8(byteCount) || !in.u8(wordCount) ||
        !in.u8(reserved))
        return std::nullopt;
    for (std::uint8_t row = 0; row < setups; ++row) {
        std::uint8_t setup = 0;
        if (!in.u8(setup))
            return std::nullopt;
        for (std::uint8_t i = 0; i < byteCount; ++i) {
            std::uint8_t id = 0, value = 0;
            if (!in.u8(id) || !in.u8(value))
                return std::nullopt;
            state.bytes[setup][id] = value;
        }
        for (std::uint8_t i = 0; i < wordCount; ++i) {
            std::uint8_t id = 0;
            std::uint16_t value = 0;
            if (!in.u8(id) || !in.u16(value))
                return std::nullopt;
            state.words[setup][id] = value;
        }
    }
    if (!in.done())
        return std::nullopt;
    return state;
}

std::optional<UnitModeReport> decodeUnitModes(std::span<const std::uint8_t> body, std::uint8_t& vid)
{
    Reader in(body);
    UnitModeReport modes;
    std::uint8_t count = 0;
    if (!in.u8(vid) || !in.u8(count))
        return std::nullopt;
    for (std::uint8_t i = 0; i < count; ++i) {
        UnitModeReport::Setup setup;
        if (!in.u8(setup.mode) || !in.u8(setup.submode))
            return std::nullopt;
        modes.setups[i] = setup;
    }
    if (!in.done())
        return std::nullopt;
    return modes;
}

namespace {

/// A report from a unit as its handler sees it.
struct Report {
    std::uint32_t elementId = 0;
    std::span<const std::uint8_t> body;
};
/// Hands a report to the unit's parameter listeners; true: taken (a report
/// whose body does not decode is taken and dropped).
using ReportHandler = bool (*)(const Report&);

bool paramFromUnit(const Report& r)
{
    Reader in(r.body);
    std::uint8_t address = 0, vid = 0;
    std::uint16_t value = 0;
    std::uint32_t kind = 0;
    if (in.u8(address) && in.u16(value) && in.u8(vid) && in.u32(kind) && in.done())
        Listeners::instance().forEach(r.elementId, [&](IParameterChangeListener& l) {
            l.paramChangeFromUnit(address, value, vid, static_cast<std::int32_t>(kind));
        });
    return true;
}

bool paramListFromUnit(const Report& r)
{
    Reader in(r.body);
    std::uint8_t vid = 0, count = 0;
    std::uint32_t kind = 0;
    if (!in.u8(vid) || !in.u32(kind) || !in.u8(count))
        return true;
    std::vector<UnitParamValue> values(count);
    for (auto& v : values)
        if (!in.u8(v.address) || !in.u16(v.value) || !in.u8(v.channel))
            return true;
    if (in.done())
        Listeners::instance().forEach(r.elementId, [&](IParameterChangeListener& l) {
            l.paramListFromUnit(values.data(), count, vid, static_cast<std::int32_t>(kind));
        });
    return true;
}

bool editEvent(const Report& r)
{
    Reader in(r.body);
    std::uint8_t address = 0, vid = 0;
    std::uint16_t event = 0;
    if (in.u8(address) && in.u16(event) && in.u8(vid) && in.done())
        Listeners::instance().forEach(r.elementId,
                                      [&](IParameterChangeListener& l) { l.editEventFromUnit(address, event, vid); });
    return true;
}

bool configSelect(const Report& r)
{
    Reader in(r.body);
    std::uint8_t setup = 0;
    if (in.u8(setup) && in.done())
        Listeners::instance().forEach(r.elementId, [&](IParameterChangeListener& l) { l.configSelectFromUnit(setup); });
    return true;
}

bool unitModeFromUnit(const Report& r)
{
    Reader in(r.body);
    std::uint8_t mode = 0, unit = 0;
    if (in.u8(mode) && in.u8(unit) && in.done())
        Listeners::instance().forEach(r.elementId,
                                      [&](IParameterChangeListener& l) { l.unitModeSetFromUnit(mode, unit); });
    return true;
}

bool pairState(const Report& r)
{
    Reader in(r.body);
    std::uint32_t client = 0;
    std::uint8_t status = 0;
    std::uint16_t cause = 0;
    if (in.u32(client) && in.u8(status) && in.u16(cause) && in.done())
        Listeners::instance().forEach(r.elementId,
                                      [&](IParameterChangeListener& l) { l.pairStateUpdate(client, status, cause); });
    return true;
}

bool copyChannels(const Report& r)
{
    Reader in(r.body);
    std::uint8_t from = 0, to = 0;
    if (in.u8(from) && in.u8(to) && in.done())
        Listeners::instance().forEach(r.elementId,
                                      [&](IParameterChangeListener& l) { l.copyChannelsFromUnit(from, to); });
    return true;
}

bool unitState(const Report& r)
{
    std::uint8_t vid = 0;
    auto state = decodeUnitState(r.body, vid);
    if (state) {
        auto shared = std::make_shared<const UnitStateReport>(std::move(*state));
        Listeners::instance().forEach(r.elementId,
                                      [&](IParameterChangeListener& l) { l.parametersStateFromUnit(shared, vid); });
    }
    return true;
}

bool primaryPairState(const Report& r)
{
    Reader in(r.body);
    std::uint8_t count = 0, length = 0;
    if (!in.u8(count))
        return true;
    std::map<std::uint8_t, std::uint8_t> states;
    for (std::uint8_t i = 0; i < count; ++i) {
        std::uint8_t vid = 0, flag = 0;
        if (!in.u8(vid) || !in.u8(flag))
            return true;
        states[vid] = flag;
    }
    if (!in.u8(length))
        return true;
    const auto text = in.take(length);
    if (text.size() != length || !in.done())
        return true;
    const std::string source(text.begin(), text.end());
    Listeners::instance().forEach(r.elementId,
                                  [&](IParameterChangeListener& l) { l.primaryPairStateFromUnit(states, source); });
    return true;
}

struct ReportEntry {
    std::uint8_t type;
    ReportHandler handler;
    /// A numbered frame of this type answers a caller's request (a unit
    /// state asked for with `getUnitState`): the reply path takes it.
    bool numberedIsReply = false;
};
constexpr ReportEntry reportHandlers[] = {
    {ReplyType::ParamFromUnit, paramFromUnit},
    {ReplyType::ParamListFromUnit, paramListFromUnit},
    {ReplyType::EditEvent, editEvent},
    {ReplyType::ConfigSelect, configSelect},
    {ReplyType::UnitModeFromUnit, unitModeFromUnit},
    {ReplyType::PairState, pairState},
    {ReplyType::CopyChannels, copyChannels},
    {ReplyType::UnitState, unitState, true},
    {ReplyType::PrimaryPairState, primaryPairState},
};

/// The handler of a frame of `type` and `sequence`; nullptr when the unit
/// link does not take it.
ReportHandler reportHandler(std::uint8_t type, std::uint8_t sequence)
{
    for (const ReportEntry& entry : reportHandlers)
        if (entry.type == type)
            return entry.numberedIsReply && sequence != 0 ? nullptr : entry.handler;
    return nullptr;
}

} // namespace

bool deliverUnitLinkFrame(std::uint32_t elementId, std::span<const std::uint8_t> frame)
{
    std::uint8_t type = 0, channel = 0, sequence = 0;
    std::span<const std::uint8_t> body;
    if (!splitFrame(frame, type, channel, sequence, body))
        return false;
    const ReportHandler handler = reportHandler(type, sequence);
    return handler != nullptr && handler({elementId, body});
}

bool isUnitLinkReport(std::span<const std::uint8_t> frame)
{
    std::uint8_t type = 0, channel = 0, sequence = 0;
    std::span<const std::uint8_t> body;
    return splitFrame(frame, type, channel, sequence, body) && reportHandler(type, sequence) != nullptr;
}

// Unit proxy: the unit link ---------------------------------------------------

void UnitProxy::setClientId(std::uint32_t clientId)
{
    clientId_.store(clientId);
}

std::int32_t UnitProxy::pair(std::uint32_t priority, bool memorySync, std::uint32_t, std::uint8_t vid,
                             std::uint8_t pairMode)
{
    std::vector<std::uint8_t> payload;
    putU32(payload, clientId_.load());
    putU32(payload, priority);
    payload.push_back(memorySync ? 1 : 0);
    payload.push_back(vid);
    payload.push_back(pairMode);
    const auto reply = askUnit(runtime_, elementId_, clientId_.load(), MessageType::PairRequest, payload);
    const auto* generic = dynamic_cast<const GenericReply*>(reply.get());
    if (generic == nullptr)
        return noReplyStatus;
    if (generic->getValue() == 1) {
        vid_.store(vid);
        return 0;
    }
    // A refusal without a cause is still a refusal.
    return generic->getResultDetail() != 0 ? generic->getResultDetail() : 1;
}

void UnitProxy::unpair()
{
    std::vector<std::uint8_t> payload;
    putU32(payload, clientId_.load());
    payload.push_back(vid_.load());
    queueUnitLinkFrame(runtime_, elementId_,
                       linkFrame(elementId_, clientId_.load(), MessageType::Unpair, 0, payload, wholeUnit, false));
}

bool UnitProxy::isVirtualIdValid(std::uint8_t vid) const
{
    const auto entry = getConnectionEntry();
    if (!entry)
        return false;
    if (vid == wholeUnit || vid == allChannels)
        return true;
    return vid < entry->getChannelCount();
}

std::uint8_t UnitProxy::getProxyVirtualId() const
{
    return vid_.load();
}

bool UnitProxy::getUnitState(UnitStateReport& state, std::uint8_t vid)
{
    const std::uint8_t payload[] = {vid};
    const auto reply = askUnit(runtime_, elementId_, clientId_.load(), MessageType::UnitStateQuery, payload);
    const auto* raw = dynamic_cast<const RawReply*>(reply.get());
    if (raw == nullptr || raw->getType() != ReplyType::UnitState)
        return false;
    std::uint8_t answered = 0;
    auto decoded = decodeUnitState(raw->getPayload(), answered);
    if (!decoded)
        return false;
    state = std::move(*decoded);
    return true;
}

bool UnitProxy::getUnitModes(UnitModeReport& modes, std::uint8_t vid)
{
    const std::uint8_t payload[] = {vid};
    const auto reply = askUnit(runtime_, elementId_, clientId_.load(), MessageType::UnitModesQuery, payload);
    const auto* raw = dynamic_cast<const RawReply*>(reply.get());
    if (raw == nullptr || raw->getType() != ReplyType::UnitModes)
        return false;
    std::uint8_t answered = 0;
    auto decoded = decodeUnitModes(raw->getPayload(), answered);
    if (!decoded)
        return false;
    modes = std::move(*decoded);
    return true;
}

std::shared_ptr<IMultiChannelManager> UnitProxy::getMultiChannelManager()
{
    return std::make_shared<MultiChannelManager>(runtime_, elementId_, clientId_.load(), vid_.load());
}

bool UnitProxy::getPrimaryPairStates(std::map<std::uint8_t, std::uint8_t>& states)
{
    const auto entry = getConnectionEntry();
    if (!entry)
        return false;
    states.clear();
    const std::uint8_t count = entry->getChannelCount();
    if (count == 0)
        states[0] = entry->isUnitPrimaryPaired(wholeUnit) ? 1 : 0;
    for (std::uint8_t i = 0; i < count; ++i)
        states[i] = entry->isUnitPrimaryPaired(i) ? 1 : 0;
    return true;
}

void UnitProxy::addParameterChangeListener(IParameterChangeListener* listener)
{
    addParameterListener(listener, elementId_);
}

void UnitProxy::removeParameterChangeListener(IParameterChangeListener* listener)
{
    removeParameterListener(listener, elementId_);
}

bool UnitProxy::sendParam(std::uint8_t address, std::uint8_t value, std::uint8_t vid, std::uint8_t type)
{
    const std::uint8_t entry[] = {address, value};
    return sendList(entry, 1, vid, type, false);
}

void UnitProxy::sendParamList(const std::uint8_t* entries, std::uint8_t count, std::uint8_t vid, std::uint8_t type)
{
    if (entries != nullptr && count != 0)
        sendList(entries, count, vid, type, false);
}

bool UnitProxy::sendHighParam(std::uint8_t address, std::uint16_t value, std::uint8_t vid)
{
    const std::uint8_t entry[] = {address, 0, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    return sendList(entry, 1, vid, MessageType::ParamChangeHigh, true);
}

void UnitProxy::sendHighParamList(const std::uint8_t* entries, std::uint8_t count, std::uint8_t vid)
{
    if (entries != nullptr && count != 0)
        sendList(entries, count, vid, MessageType::ParamChangeHigh, true);
}

bool UnitProxy::sendList(const std::uint8_t* entries, std::uint8_t count, std::uint8_t vid, std::uint8_t type,
                         bool wide)
{
    // The frame is written once, straight into the block that is queued:
    // {count, reserved 0, entries}, channel-wrapped for a virtual channel
    // other than the whole unit. 16-bit entries come as {address, reserved,
    // value u16} and go as {address, value u16}.
    const bool wrapped = vid != wholeUnit;
    const std::uint32_t length = (wrapped ? 2u : 0u) + 2u + std::uint32_t{count} * (wide ? 3u : 2u);
    MessageHeader header;
    header.type = wrapped ? MessageType::ChannelWrapper : type;
    header.addressA = elementId_;
    header.addressB = clientId_.load();
    FrameWriter frame(header, length);
    if (wrapped) {
        frame.u8(vid);
        frame.u8(type);
    }
    frame.u8(count);
    frame.u8(0);
    for (std::size_t i = 0; i < count; ++i) {
        if (wide) {
            const std::uint8_t* e = entries + 4 * i;
            frame.u8(e[0]);
            frame.u8(e[2]);
            frame.u8(e[3]);
        } else {
            frame.bytes(entries + 2 * i, 2);
        }
    }
    const std::uint32_t size = frame.size();
    return queueUnitLinkFrame(runtime_, elementId_, frame.finish(), size);
}

bool UnitProxy::sendParamEvent(std::uint8_t address, std::uint16_t event, std::uint8_t vid)
{
    std::vector<std::uint8_t> payload{address};
    putU16(payload, event);
    payload.push_back(vid);
    return queueUnitLinkFrame(
        runtime_, elementId_,
        linkFrame(elementId_, clientId_.load(), MessageType::ParamEvent, 0, payload, wholeUnit, false));
}

bool UnitProxy::selectSetup(std::uint8_t setup, std::uint8_t vid)
{
    const std::uint8_t payload[] = {setup, vid};
    return queueUnitLinkFrame(
        runtime_, elementId_,
        linkFrame(elementId_, clientId_.load(), MessageType::SelectSetup, 0, payload, wholeUnit, false));
}

bool UnitProxy::sendTexts(std::uint32_t elementId, std::uint8_t channel, const char* text, std::uint32_t size,
                          const char* secondText, std::uint32_t secondSize)
{
    // Each text travels with its closing zero behind a one-byte length.
    if (size > 255 || secondSize > 255 || (size != 0 && text == nullptr) ||
        (secondSize != 0 && secondText == nullptr))
        return false;
    std::vector<std::uint8_t> payload;
    putU32(payload, elementId);
    payload.push_back(channel);
    payload.push_back(static_cast<std::uint8_t>(size));
    payload.insert(payload.end(), text, text + size);
    payload.push_back(static_cast<std::uint8_t>(secondSize));
    payload.insert(payload.end(), secondText, secondText + secondSize);
    return queueUnitLinkFrame(
        runtime_, elementId_,
        linkFrame(elementId_, clientId_.load(), MessageType::ChannelTexts, 0, payload, wholeUnit, false));
}

} // namespace JOX::detail
