/*
 * Lets tests run the widget proxy without a real window. meldraController hands out a controller
 * that owns a freshly built product container, and MeldraControls stands where the window would:
 * it keeps the listeners registered with it and records what is pushed to it. A test can then call
 * the kept listeners to act as the user and read the records to see the reply.
 */
#pragma once
// A recording controller over the product's 16-channel container, and the
// window's controls and meters as the widget proxy sees them.

#include "fake_controller.h"

#include <products_meldra/meldra_parameter_table.h>

#include <frame_view/ijox_gui_control.h>
#include <frame_view/ijox_meter_listener.h>

#include <plugin_model/config_param_container.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vexo::test::meldra {

/// The product's prototype with `channels` channels reported (the tables
/// are made for 16; a container may report more).
class MeldraContainer : public JOX::ConfigParamContainer {
public:
    // The tables are filled for 16 channels whatever is passed; the argument changes the reported
    // count alone. reported_ is set before the body runs, so a virtual getChannelCount call made
    // from there already reads a valid value.
    explicit MeldraContainer(std::uint32_t reported)
        : ConfigParamContainer(JOX::ConnectionParamOptions{true, true}, 3, {}, 5, 1)
        , reported_(reported)
    {
        JOX::MeldraParameters::addUnitConfigParameters(*this);
        setParameterChannels(16);
        setChannelCount(16);
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and can't
        // be used in a constructor.
        EXPECT_TRUE(JOX::MeldraParameters::declare(*this));
        sortParameters(false);
    }
    std::uint32_t getChannelCount() const override { return reported_; }

private:
    std::uint32_t reported_;
};

inline std::unique_ptr<FakeController> meldraController(std::uint32_t reportedChannels = 16)
{
    auto controller = std::make_unique<FakeController>(false);
    controller->container = std::make_unique<MeldraContainer>(reportedChannels);
    return controller;
}

/// The window's controls and meters: registrations and values recorded.
class MeldraControls : public JOX::IJOXGUIControl, public JOX::IJOXMeterListener {
public:
    void registerMouseEventListener(JOX::IJOXMouseEventListener* l) override { mouse = l; }
    void registerControlListener(JOX::IJOXGUIControlListener* l) override { listener = l; }
    void registerParamConverter(JOX::IJOXGUIParamConverter* c) override { converter = c; }
    void registerDisplayDecorator(JOX::IJOXGUIParamDisplayDecorator* d) override { decorator = d; }
    void setControlValue(std::uint32_t channel, std::uint32_t control, float value, const std::string& text) override
    {
        values.push_back({channel, control, value, text});
    }
    void setControlEditState(std::uint32_t channel, std::uint32_t control, bool editing) override
    {
        // The flag is stored as 1 or 0 in a Value with empty text, so edit states and values share
        // one record type.
        editStates.push_back({channel, control, editing ? 1.f : 0.f, ""});
    }
    void setMeterValue(std::uint32_t index, std::uint32_t meterId, float value) override
    {
        // Keyed by meter first, then index, the reverse of the argument order. A map keeps just
        // the latest value, unlike the values list.
        meters[{meterId, index}] = value;
    }
    void setClipState(std::uint32_t index, std::uint32_t meterId, bool clipping) override
    {
        clips[{meterId, index}] = clipping;
    }

    struct Value {
        std::uint32_t channel, control;
        float value;
        std::string text;
    };
    std::vector<Value> values, editStates;
    std::map<std::pair<std::uint32_t, std::uint32_t>, float> meters;
    std::map<std::pair<std::uint32_t, std::uint32_t>, bool> clips;
    JOX::IJOXMouseEventListener* mouse = nullptr;
    JOX::IJOXGUIControlListener* listener = nullptr;
    JOX::IJOXGUIParamConverter* converter = nullptr;
    JOX::IJOXGUIParamDisplayDecorator* decorator = nullptr;
};

} // namespace vexo::test::meldra
