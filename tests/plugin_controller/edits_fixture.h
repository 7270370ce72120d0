#pragma once
// The fixture of the edit, bulk and preset tests: an instance of the test
// product with its edit, editor and bulk operations running, a recording
// editor attached, the drain ticked by hand on the main thread.

#include "edits_host.h"
#include "test_clock.h"

#include <plugin_controller/main_thread.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/param_conversions.h>
#include <timer/jox_timer.h>
#include <timer/manual_timer_backend.h>

#include <test_support/log_capture.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vexo::test {

class EditsFixture : public ::testing::Test {
protected:
    using Strings = std::vector<std::string>;

    /// (Re)makes the product and a stereo instance with `options` (the
    /// meter and the solitary parameter always registered).
    void start(ProductOptions options = {})
    {
        (void)JOX::getMainThreadId();
        host.reset();
        product.reset();
        if (!backendSet) {
            ASSERT_TRUE(JOX::JOXTimer::setMessageLoopBackend(&backend));
            backendSet = true;
        }
        options.meterAndSolitary = true;
        product = std::make_unique<TestProduct>(options);
        host = std::make_unique<EditsHost>(clock);
        ASSERT_TRUE(host->initializePlugin(JOX::PluginType::Stereo));
        container = host->getParamContainer();
        host->attach(editor);
        host->calls.clear();
        (void)editor.take();
        (void)product->masters.take();
    }
    void TearDown() override
    {
        host.reset();
        product.reset();
        if (backendSet) {
            EXPECT_TRUE(JOX::JOXTimer::setMessageLoopBackend(nullptr));
        }
    }
    double normalized(std::uint32_t id, double plainValue)
    {
        JOX::DefaultParameterConfig d;
        EXPECT_TRUE(container->getParameterConfig(id, d));
        return JOX::plainToNormalized(d, plainValue, true);
    }
    double plain(std::uint32_t id)
    {
        JOX::DefaultParameterConfig d;
        EXPECT_TRUE(container->getParameterConfig(id, d));
        return JOX::normalizedToPlain(d, container->getParameterValue(id), true, false);
    }
    /// Stores a plain value as the unit or a load would, without any path.
    void set(std::uint32_t id, double plainValue) { container->setParameterValue(id, normalized(id, plainValue)); }
    /// The host's recorded calls that start with `prefix`, in order.
    Strings callsStarting(const std::string& prefix)
    {
        Strings out;
        for (auto& c : host->calls)
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }
    /// The editor's calls that start with `prefix`; all of its calls are taken.
    Strings editorCalls(const std::string& prefix)
    {
        Strings out;
        for (auto& c : editor.take())
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }
    void tick() { ASSERT_TRUE(backend.fire(10)); }

    LogCapture log; // first made, last gone: it sees the teardown's lines too
    SteppedClock clock;
    JOX::ManualTimerBackend backend;
    bool backendSet = false;
    RecordingEditor editor;
    std::unique_ptr<TestProduct> product;
    std::unique_ptr<EditsHost> host;
    JOX::IParamContainer* container = nullptr;
};

} // namespace vexo::test
