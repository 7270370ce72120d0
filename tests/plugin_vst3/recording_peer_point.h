/*
 * Takes the place of the opposite connection point and keeps what it is sent, so a test can check
 * which messages arrived and in what order. Each notification is reduced to plain values and
 * appended to a list under a lock; tests read copies of that list or empty it between steps.
 * Connecting and disconnecting succeed without storing the other point.
 */
#pragma once
// The other half of an instance as the messages reach it: records each
// message's id and the attributes the protocol uses (any thread).

#include <vst3/iconnection_point.h>
#include <vst3/kit/fobject.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vexo::test {

// An empty optional means the attribute was not delivered, which differs from one delivered as
// zero.
struct ReceivedMessage {
    std::string id;
    std::optional<double> value;
    std::optional<std::int64_t> intId;
    std::optional<std::int64_t> channel;
    std::optional<std::size_t> binarySize;
};

class RecordingPoint : public Steinberg::FObject, public Steinberg::Vst::IConnectionPoint {
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        // Both base classes derive from FUnknown, so a direct conversion would be ambiguous; it
        // goes through FObject.
        if (Steinberg::queryAs<Steinberg::Vst::IConnectionPoint>(this, iid, obj) ||
            Steinberg::queryAs<Steinberg::FUnknown, Steinberg::FObject>(this, iid, obj))
            return Steinberg::kResultOk;
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    // Both bases declare the counting methods. Forwarding to FObject keeps one count whichever
    // interface the caller holds.
    Steinberg::uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
    Steinberg::uint32 PLUGIN_API release() override { return FObject::release(); }
    Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint*) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint*) override
    {
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override
    {
        ReceivedMessage received;
        // A std::string must not be built from a null pointer, so a missing id is stored as empty
        // text.
        received.id = message->getMessageID() != nullptr ? message->getMessageID() : "";
        if (auto* attributes = message->getAttributes()) {
            double value = 0;
            if (attributes->getFloat("VALUE", value) == Steinberg::kResultOk)
                received.value = value;
            // Shared by the two integer attributes. It is copied only after a successful read, so
            // a missing Channel cannot pick up the value of ID.
            std::int64_t number = 0;
            if (attributes->getInt("ID", number) == Steinberg::kResultOk)
                received.intId = number;
            if (attributes->getInt("Channel", number) == Steinberg::kResultOk)
                received.channel = number;
            // The bytes belong to the message, so just their size is kept and no pointer outlives
            // the call.
            const void* data = nullptr;
            Steinberg::uint32 size = 0;
            if (attributes->getBinary("EQData", data, size) == Steinberg::kResultOk)
                received.binarySize = size;
        }
        // Taken after the message has been read, so the lock covers the append alone.
        std::lock_guard<std::mutex> guard(mutex_);
        messages_.push_back(received);
        return Steinberg::kResultOk;
    }
    // Returns a copy, so the caller can walk it while other threads keep adding.
    std::vector<ReceivedMessage> messages() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return messages_;
    }
    std::vector<std::string> ids() const
    {
        std::vector<std::string> result;
        // Works on a snapshot and takes no lock itself: messages() locks the same mutex, which is
        // not recursive.
        for (const auto& m : messages())
            result.push_back(m.id);
        return result;
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        messages_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<ReceivedMessage> messages_;
};

} // namespace vexo::test
