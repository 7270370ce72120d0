/*
 * Stands in for a unit and keeps a list of the writes made through it, so a test can compare what
 * was sent, in order. Each recorded write is turned into a `Call` and appended under a mutex, and
 * `calls()` hands back a copy taken under the same mutex. Public switches decide what the caller
 * sees: `accept` is the result of the writes that return one, and `throwOnSend` makes the single
 * parameter writes throw. Replies and listeners are stubbed and leave no record.
 */
#pragma once
// A unit proxy that records the unit-link calls it gets.

#include <runtime/iunit_proxy.h>
#include <unit/imessage.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexo::test {

class RecordingProxy : public JOX::IUnitProxy {
public:
    // Fields that an operation does not carry stay 0, and the defaulted comparison lets a test
    // match whole calls or lists of them.
    struct Call {
        std::string op;
        std::vector<std::uint8_t> bytes; ///< entries or the serialized frame
        std::uint8_t vid = 0;
        std::uint8_t type = 0;
        friend bool operator==(const Call&, const Call&) = default;
    };

    std::uint32_t getElementId() const override { return 1234; }
    bool isValid() const override { return true; }
    bool send(JOX::IMessage& message) override
    {
        std::uint32_t size = 0;
        // Must run before `size` is read, as serializing fills it in. A message that gives no
        // frame is still recorded, with empty bytes.
        const auto frame = message.serialize(size);
        const auto* b = reinterpret_cast<const std::uint8_t*>(frame.get());
        record({"send", frame ? std::vector<std::uint8_t>(b, b + size) : std::vector<std::uint8_t>{}, 0, 0});
        return accept;
    }
    std::shared_ptr<JOX::IReplyMessage> sendAndWait(JOX::IMessage&, std::uint32_t) override { return nullptr; }
    void startApplication(std::uint32_t) override {}
    std::shared_ptr<JOX::ConnectionEntry> getConnectionEntry() const override { return entry; }
    bool addReplyListener(JOX::IReplyListener*, std::uint8_t) override { return true; }
    bool addTypeListener(JOX::IReplyListener*, std::uint32_t, std::uint8_t) override { return true; }
    void removeReplyListener(JOX::IReplyListener*) override {}

    void setClientId(std::uint32_t id) override { clientId = id; }
    bool sendParam(std::uint8_t address, std::uint8_t value, std::uint8_t vid, std::uint8_t type) override
    {
        // Thrown before recording, so a write that fails this way leaves no call behind.
        if (throwOnSend)
            throw std::runtime_error("unit link torn down");
        record({"sendParam", {address, value}, vid, type});
        return accept;
    }
    void sendParamList(const std::uint8_t* entries, std::uint8_t count, std::uint8_t vid, std::uint8_t type) override
    {
        // Two bytes an entry, so a count of 3 copies 6 bytes. The product is computed as `int`, so
        // 255 entries give 510 without wrapping.
        record({"sendParamList", {entries, entries + 2 * count}, vid, type});
    }
    bool sendHighParam(std::uint8_t address, std::uint16_t value, std::uint8_t vid) override
    {
        if (throwOnSend)
            throw std::runtime_error("unit link torn down");
        // The value is stored low byte first: 0x1234 at address 6 becomes 6, 0x34, 0x12.
        record({"sendHighParam", {address, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)}, vid, 0});
        return accept;
    }
    void sendHighParamList(const std::uint8_t* entries, std::uint8_t count, std::uint8_t vid) override
    {
        std::vector<std::uint8_t> bytes;
        for (std::uint8_t i = 0; i < count; ++i) // the reserved byte is not looked at
            bytes.insert(bytes.end(), {entries[4 * i], entries[4 * i + 2], entries[4 * i + 3]});
        record({"sendHighParamList", bytes, vid, 0});
    }
    bool sendParamEvent(std::uint8_t address, std::uint16_t event, std::uint8_t vid) override
    {
        record({"sendParamEvent", {address, static_cast<std::uint8_t>(event), static_cast<std::uint8_t>(event >> 8)}, vid, 0});
        return accept;
    }
    bool selectSetup(std::uint8_t setup, std::uint8_t vid) override
    {
        record({"selectSetup", {setup}, vid, 0});
        return accept;
    }

    std::vector<Call> calls() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls_;
    }

    // Returned after the call is recorded, so a refused write still shows up in `calls()`.
    bool accept = true;
    /// The single writes throw (a proxy torn down under the writer).
    bool throwOnSend = false;
    std::uint32_t clientId = 0;
    std::shared_ptr<JOX::ConnectionEntry> entry = std::make_shared<JOX::ConnectionEntry>();

private:
    void record(Call call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls_.push_back(std::move(call));
    }
    // Mutable so that the const `calls()` can lock it.
    mutable std::mutex mutex;
    std::vector<Call> calls_;
};

/// A connection manager that hands out one proxy for one unit.
} // namespace vexo::test
