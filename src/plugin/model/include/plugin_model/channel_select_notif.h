#pragma once

#include <plugin_model/idefault_notif.h>

#include <cstdint>

namespace JOX {

/// Tells the editor whether a channel is selected for linking. Sent with the
/// notification id 1023; the receiver reads the flag and the channel from
/// this class (its generic value reads false).
class ChannelSelectNotif : public IDefaultNotif {
public:
    static constexpr int Type = 6;

    ChannelSelectNotif(bool selected, std::int32_t channel)
        : IDefaultNotif(Type)
        , selected_(selected)
        , channel_(channel)
    {
    }

    bool isSelected() const { return selected_; }
    std::int32_t getChannel() const { return channel_; }

private:
    bool selected_;
    std::int32_t channel_;
};

} // namespace JOX
