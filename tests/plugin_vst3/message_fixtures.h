/*
 * Stands in for the host's attribute lists and state streams, so the message and state code can be
 * tested without a host. A test fills the public maps or the byte vector directly, passes the
 * object through its interface and inspects it afterwards. Writes append to the vector while reads
 * advance a separate position, so a stream just written can be read from its start without
 * rewinding.
 */
#pragma once
// Attribute lists and state streams as plain tables, for the adapter's
// message and state tests.

#include <plugin_vst3/imessage_attributes.h>
#include <plugin_vst3/istate_stream.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vexo::test {

/// An attribute list held in maps.
class TableAttributes : public JOX::Vst::IMessageAttributes {
public:
    bool getInt(const char* id, std::int64_t& value) const override
    {
        const auto it = ints.find(id);
        if (it == ints.end())
            return false;
        value = it->second;
        return true;
    }
    bool getFloat(const char* id, double& value) const override
    {
        const auto it = floats.find(id);
        if (it == floats.end())
            return false;
        value = it->second;
        return true;
    }
    // The pointer refers to the map's own storage and holds until that entry is changed or
    // removed. An empty entry still counts as found, with size 0.
    bool getBinary(const char* id, const void*& data, std::uint32_t& size) const override
    {
        const auto it = binaries.find(id);
        if (it == binaries.end())
            return false;
        data = it->second.data();
        size = static_cast<std::uint32_t>(it->second.size());
        return true;
    }

    std::map<std::string, std::int64_t> ints;
    std::map<std::string, double> floats;
    std::map<std::string, std::vector<std::uint8_t>> binaries;
};

/// A state stream over a byte vector that can refuse or shorten writes.
class MemoryStateStream : public JOX::Vst::IStateStream {
public:
    bool read(std::uint8_t* buffer, std::size_t count) override
    {
        // Compared with the bytes left, so a huge count cannot overflow a sum. This relies on the
        // position not passing the end. A refused read copies nothing and leaves the position
        // alone.
        if (count > bytes.size() - position)
            return false;
        std::memcpy(buffer, bytes.data() + position, count);
        position += count;
        return true;
    }
    bool write(const std::uint8_t* buffer, std::size_t count) override
    {
        ++writes;
        if (refuseWrites)
            return false;
        // The limit applies to each call and not to the stream as a whole. The bytes taken stay in
        // the vector even though the call reports failure.
        const std::size_t taken = writeLimit ? std::min(count, *writeLimit) : count;
        bytes.insert(bytes.end(), buffer, buffer + taken);
        return taken == count;
    }

    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
    bool refuseWrites = false;
    std::optional<std::size_t> writeLimit;
    int writes = 0;
};

} // namespace vexo::test
