#pragma once
// A started instance of the editor tests' product with a recording editor
// that writes into the adapter's call log.

#include "editor_host.h"
#include "test_clock.h"

#include <plugin_controller/main_thread.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/param_conversions.h>
#include <timer/jox_timer.h>
#include <timer/manual_timer_backend.h>

#include <core/logger/log_levels.h>
#include <test_support/log_capture.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vexo::test {

class EditorFixture : public ::testing::Test {
protected:
    using Strings = std::vector<std::string>;

    void SetUp() override
    {
        (void)JOX::getMainThreadId();
        ASSERT_TRUE(JOX::JOXTimer::setMessageLoopBackend(&backend));
    }
    void TearDown() override
    {
        host.reset();
        product.reset();
        EXPECT_TRUE(JOX::JOXTimer::setMessageLoopBackend(nullptr));
    }
    void start(int type = JOX::PluginType::Stereo, ProductOptions options = {})
    {
        host.reset();
        product.reset(); // its destructor clears the registry
        product = std::make_unique<TestProduct>(options);
        registerEditorContainer(options.multichannelUnit);
        host = std::make_unique<EditorHost>(clock);
        ASSERT_TRUE(host->initializePlugin(type));
        editor = std::make_unique<SharedLogEditor>(host->calls);
        ASSERT_TRUE(backend.fire(10)); // the first tick's once-a-second call
        host->calls.clear();
        logMark = log.defaultLines().size();
    }
    /// Lines logged since the instance started.
    Strings logged() const
    {
        Strings lines = log.defaultLines();
        lines.erase(lines.begin(), lines.begin() + static_cast<long>(std::min(logMark, lines.size())));
        return lines;
    }
    bool logged(int level, const std::string& text) const { return LogCapture::count(logged(), level, text) > 0; }
    bool logged(const std::string& text) const { return LogCapture::count(logged(), text) > 0; }
    /// Runs the queue once; what it reached (the second tick's call left out).
    Strings drain()
    {
        host->calls.clear();
        EXPECT_TRUE(backend.fire(10));
        return taken();
    }
    /// The calls recorded so far (cleared).
    Strings taken()
    {
        Strings out;
        for (auto& c : host->calls)
            if (c != "second")
                out.push_back(c);
        host->calls.clear();
        return out;
    }
    JOX::IParamContainer& container() { return *host->getParamContainer(); }
    void setPlain(std::uint32_t id, double plain)
    {
        JOX::DefaultParameterConfig d;
        ASSERT_TRUE(container().getParameterConfig(id, d)) << id;
        container().setParameterValue(id, JOX::plainToNormalized(d, plain, true));
    }

    LogCapture log;
    std::size_t logMark = 0;
    SteppedClock clock;
    JOX::ManualTimerBackend backend;
    std::unique_ptr<TestProduct> product;
    std::unique_ptr<EditorHost> host;
    std::unique_ptr<SharedLogEditor> editor; // after the host: it writes into the host's log
};

} // namespace vexo::test
