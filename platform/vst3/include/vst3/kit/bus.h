#pragma once
// The buses a component declares.

#include <vst3/icomponent.h>

#include <memory>
#include <string>
#include <vector>

namespace Steinberg::Vst {

class Bus {
public:
    Bus(std::u16string name, BusType busType, int32 flags);
    virtual ~Bus() = default;

    bool isActive() const { return active_; }
    void setActive(bool state) { active_ = state; }
    const std::u16string& getName() const { return name_; }
    BusType getBusType() const { return busType_; }
    int32 getFlags() const { return flags_; }
    /// Fills the parts of `info` this bus knows (name, type, flags).
    virtual bool getInfo(BusInfo& info) const;

private:
    std::u16string name_;
    BusType busType_;
    int32 flags_;
    bool active_ = false;
};

class AudioBus : public Bus {
public:
    AudioBus(std::u16string name, BusType busType, int32 flags, SpeakerArrangement arr);

    SpeakerArrangement getArrangement() const { return arrangement_; }
    void setArrangement(SpeakerArrangement arr) { arrangement_ = arr; }
    bool getInfo(BusInfo& info) const override;

private:
    SpeakerArrangement arrangement_;
};

/// The buses of one media type and direction, in index order; owns them.
class BusList {
public:
    BusList(MediaType type, BusDirection direction) : type_(type), direction_(direction) {}

    MediaType getType() const { return type_; }
    BusDirection getDirection() const { return direction_; }
    int32 size() const { return static_cast<int32>(buses_.size()); }
    /// Null for an index out of range.
    Bus* at(int32 index) const;
    Bus* add(std::unique_ptr<Bus> bus);
    void clear() { buses_.clear(); }

private:
    MediaType type_;
    BusDirection direction_;
    std::vector<std::unique_ptr<Bus>> buses_;
};

} // namespace Steinberg::Vst
