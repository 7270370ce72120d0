#pragma once

#include <plugin_model/default_parameter_config.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace JOX {

/// The registered parameters of a container: every description by id (the
/// channel copies of a local parameter are registered under their channel
/// ids), the registration order, whether registration is open and for how
/// many channels registration makes copies. The id scheme and the rules of
/// registration are the container's; this part keeps what they decide.
///
/// Threading: not locked; the owning container's lock guards it.
class ParameterRegistry {
public:
    using Descriptions = std::map<std::uint32_t, DefaultParameterConfig>;

    ParameterRegistry() = default;
    /// Copies every description with a clone of its mapper, so that mapper
    /// modes set on one registry never reach another.
    ParameterRegistry(const ParameterRegistry& other);
    ParameterRegistry& operator=(const ParameterRegistry&) = delete;

    /// The description of exactly this id, or null.
    const DefaultParameterConfig* find(std::uint32_t id) const
    {
        const auto found = descriptions_.find(id);
        return found == descriptions_.end() ? nullptr : &found->second;
    }
    DefaultParameterConfig* find(std::uint32_t id)
    {
        const auto found = descriptions_.find(id);
        return found == descriptions_.end() ? nullptr : &found->second;
    }
    bool contains(std::uint32_t id) const { return descriptions_.count(id) != 0; }
    /// Every description, in id order.
    const Descriptions& descriptions() const { return descriptions_; }
    Descriptions& descriptions() { return descriptions_; }
    /// The registered ids in registration order (as last sorted).
    const std::vector<std::uint32_t>& order() const { return order_; }

    /// Stores a description under a free id and appends the id to the
    /// registration order.
    void add(std::uint32_t id, DefaultParameterConfig description);
    /// The copy of a channel-0 description for `channel`: a mapper of its
    /// own, the id `copyId`, and above channel 0 the names "<name> CH<n>" and
    /// "<name>_<n>" (n = channel + 1).
    static DefaultParameterConfig channelCopy(const DefaultParameterConfig& description, std::uint32_t channel,
                                              std::uint32_t copyId);

    /// Regroups the registration order by sort order (keeping the order
    /// within a group) and opens (true) or closes (false) registration.
    void sort(bool open);
    bool isOpen() const { return open_; }

    /// The number of channels registration makes copies for (1..16).
    std::uint32_t parameterChannels() const { return parameterChannels_; }
    void setParameterChannels(std::uint32_t count) { parameterChannels_ = count; }

    /// Calls `f(id, description)` for every registered id in [first, end), in
    /// id order; only that range is walked.
    template <class F>
    void forEachInRange(std::uint32_t first, std::uint32_t end, F&& f) const
    {
        const auto last = descriptions_.lower_bound(end);
        for (auto it = descriptions_.lower_bound(first); it != last; ++it)
            f(it->first, it->second);
    }
    /// The number of registered ids in [first, end).
    std::size_t countInRange(std::uint32_t first, std::uint32_t end) const;

private:
    Descriptions descriptions_;
    std::vector<std::uint32_t> order_;
    bool open_ = true;
    std::uint32_t parameterChannels_ = 1;
};

} // namespace JOX
