/*
 * Builds a container and a linker over one channel layout, with a product double behind them, so
 * that tests can send edits through the linker and see both what it asked for and what it changed.
 * An edit goes from change() into processChange and on to the calculator double, which logs the
 * request and fills in the targets. It comes back as a map of ids to values, which change() writes
 * to the container. Link parameters go through setLinkValue, which updates the container and the
 * linker's own link state together. build() replaces both objects, while the double and its log
 * carry over.
 */
#pragma once
// A 16-channel container and linker with recording product callbacks.

#include "model_fixtures.h"

#include <plugin_model/channel_select_notif.h>
#include <plugin_model/inotify_manager.h>
#include <plugin_model/param_linker_emb_wrapper.h>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace vexo::test {

/// Local numbers of the linker test product.
inline constexpr std::uint32_t Gain = 0;     // relative in groups and selections
inline constexpr std::uint32_t Freq = 1;     // absolute
inline constexpr std::uint32_t Other = 2;    // takes part in no group or selection
inline constexpr std::uint32_t LinkMode = 13;
inline constexpr std::uint32_t Quad = 14;
inline constexpr std::uint32_t Group = 15;
// Group values 1 to 4 name an enabled group and 5 to 8 the same groups disabled, which is why the
// Group parameter runs from 0 to 8: value 5 is group 1, disabled.
inline constexpr std::uint8_t GroupCount = 4;

struct CalculatorCall {
    std::uint8_t local;
    std::vector<std::uint8_t> channels;
    std::uint16_t value;
    std::uint32_t mode;
    bool group;
};

/// Product callbacks as test doubles: every target takes the requested value,
/// except that `limit` (when set) caps what the edited channel can reach in
/// mode 2 calls; `refuse` makes the calculator refuse every parameter.
struct ProductDouble {
    std::vector<CalculatorCall> calls;
    int limit = -1;
    bool refuse = false;

    // The returned callback captures this, so the double must keep its address and outlive the
    // linker that holds the callback.
    JOX::ParamLinkerEmbWrapper::ComputeLinkedValues calculator()
    {
        return [this](const JOX::LinkedValuesRequest& r) {
            CalculatorCall call{r.local, {}, r.value, r.mode, r.group};
            for (std::uint8_t i = 0; i < r.count; ++i)
                call.channels.push_back(r.targets[i].channel);
            calls.push_back(call);
            // The call is logged before the refusal, and the targets keep the values they came in
            // with, so a test can still see what was asked.
            if (refuse)
                return false;
            std::uint16_t reached = r.value;
            // With limit 70, a mode 2 request for 90 reaches 70, while a mode 1 request for 90
            // goes through unchanged.
            if (limit >= 0 && r.mode == 2 && r.value > limit)
                reached = static_cast<std::uint16_t>(limit);
            for (std::uint8_t i = 0; i < r.count; ++i)
                r.targets[i].value = reached;
            return true;
        };
    }

    static JOX::ParamLinkerEmbWrapper::GetLinkKind linkKind()
    {
        return [](std::uint8_t local, std::uint32_t& kind) {
            if (local == Gain) {
                kind = 1;
                return true;
            }
            if (local == Freq) {
                kind = 3;
                return true;
            }
            return false;
        };
    }
};

/// Records the notifications the linker sends.
class RecordingNotifyManager : public JOX::INotifyManager {
public:
    struct Sent {
        std::uint32_t id;
        int type;
        bool selected;
        std::int32_t channel;
    };

    bool notify(std::uint32_t id, JOX::INotification* notification) override
    {
        // Other notification types are recorded too, as unselected and with channel -1. The fields
        // are copied out, so a record does not depend on the notification's lifetime.
        const auto* select = dynamic_cast<JOX::ChannelSelectNotif*>(notification);
        sent.push_back({id, notification->getType(), select != nullptr && select->isSelected(),
                        select != nullptr ? select->getChannel() : -1});
        return true;
    }

    std::vector<Sent> sent;
};

class LinkerTest : public ::testing::Test {
protected:
    void build(std::uint8_t channels)
    {
        container = std::make_unique<JOX::ParamContainer>(1);
        container->setParameterChannels(channels);
        for (const std::uint32_t local : {Gain, Freq, Other})
            (void)container->setParameterConfig(local, percentParam(local, "P" + std::to_string(local)));
        (void)container->setParameterConfig(LinkMode, rangeParam(LinkMode, "Link", 0, 3, 0, 1, 0, 0, 3));
        (void)container->setParameterConfig(Quad, rangeParam(Quad, "Quad", 0, 1, 0, 1, 0, 0, 1));
        (void)container->setParameterConfig(Group, rangeParam(Group, "Group", 0, 8, 0, 1, 0, 0, 8));
        container->sortParameters(false);
        container->setChannelCount(channels);
        // The linker gets the id distance between channels from the container, so the container
        // has to exist first. Anything set on the previous linker, such as a clock or a callback,
        // is gone after a rebuild.
        linker = std::make_unique<JOX::ParamLinkerEmbWrapper>(
            static_cast<std::int32_t>(container->channelBaseId(1)), channels, LinkMode, Quad, Group, GroupCount, 20,
            product.calculator(), ProductDouble::linkKind());
    }

    void SetUp() override { build(16); }

    std::uint32_t id(std::uint32_t channel, std::uint32_t local) const { return container->channelBaseId(channel) + local; }

    /// Sets a link parameter as a value from the unit would: stored and followed.
    void setLinkValue(std::uint32_t channel, std::uint32_t local, double plain)
    {
        JOX::DefaultParameterConfig d;
        ASSERT_TRUE(container->getParameterConfig(local, d));
        // Plain 3 on the 0 to 3 link mode becomes 1.0, and plain 1 on the 0 to 8 group parameter
        // becomes 0.125.
        const double normalized = (plain - d.getMin()) / (d.getMax() - d.getMin());
        container->setParameterValue(id(channel, local), normalized);
        linker->applyUnitValue(id(channel, local), normalized, *container);
    }

    /// The linker's answer to an edit, applied to the container as the
    /// controller does.
    bool change(std::uint32_t channel, std::uint32_t local, double value, std::map<std::uint32_t, double>& changes,
                JOX::INotifyManager* notify = nullptr)
    {
        changes.clear();
        bool handled = false;
        const bool linked = linker->processChange({.id = id(channel, local), .value = value}, *container, changes, notify,
                                                  handled);
        // A linked answer stands for the whole edit: with an empty map nothing is written, not
        // even the edited value. Without a link the map is ignored, even if it holds entries.
        if (linked) {
            for (const auto& [target, v] : changes)
                container->setParameterValue(target, v);
        } else {
            container->setParameterValue(id(channel, local), value);
        }
        return linked;
    }

    // Declared before the linker so that it is destroyed after it, since the linker's calculator
    // points into this object.
    ProductDouble product;
    std::unique_ptr<JOX::ParamContainer> container;
    std::unique_ptr<JOX::ParamLinkerEmbWrapper> linker;
};

} // namespace vexo::test
