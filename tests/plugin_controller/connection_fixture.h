#pragma once
// The fixture of the connection tests: a product with scripted masters, the
// connection host on the manual timer, and a quiet editor notify manager.

#include "connection_host.h"
#include "test_clock.h"

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <plugin_controller/main_thread.h>
#include <plugin_model/inotify_manager.h>
#include <timer/jox_timer.h>
#include <timer/manual_timer_backend.h>

#include <test_support/log_capture.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vexo::test {

class QuietNotify : public JOX::INotifyManager {
public:
    bool notify(std::uint32_t, JOX::INotification*) override { return true; }
};

class ConnectionFixture : public ::testing::Test {
protected:
    using Strings = std::vector<std::string>;

    /// A new instance (a case loop may start several, one after another).
    /// `memorySync`: the project is the master copy of the unit's memory.
    void start(int pluginType, ProductOptions options = {}, bool memorySync = false)
    {
        (void)JOX::getMainThreadId();
        ASSERT_TRUE(JOX::JOXTimer::setMessageLoopBackend(&backend));
        ASSERT_TRUE(JOX::ConfigReader::getInstance()->setValue(JOX::ConfigKeys::CoreMemorySync,
                                                               memorySync ? "1" : "0", JOX::ConfigSource::User));
        product = std::make_unique<TestProduct>(options);
        auto factory = std::make_unique<ScriptedMasterFactory>(product->masters);
        factory_ = factory.get();
        JOX::AppContext::get().registerBean<JOX::IFactory<JOX::IConnectPluginMaster>>(JOX::BeanKeys::PluginMaster,
                                                                                      std::move(factory));
        host = std::make_unique<ConnectHost>(clock);
        ASSERT_TRUE(host->initializePlugin(pluginType));
        ASSERT_EQ(host->getMasterEntry().isMemorySync(), memorySync);
        (void)tick();
        (void)product->masters.take();
    }
    void TearDown() override
    {
        if (!product)
            return; // a case loop tore its last instance down already
        host.reset();
        product.reset();
        EXPECT_TRUE(JOX::JOXTimer::setMessageLoopBackend(nullptr));
    }
    ScriptedMaster& master(std::size_t i) { return *factory_->made.at(i); }
    std::size_t masterCount() const { return factory_->made.size(); }
    /// Runs the queue `runs` times (a run drains what the one before
    /// queued); returns what the host side saw, without the second ticks.
    Strings tick(int runs = 1)
    {
        host->calls.clear();
        for (int i = 0; i < runs; ++i)
            EXPECT_TRUE(backend.fire(10));
        Strings out;
        for (auto& c : host->calls)
            if (c != "second")
                out.push_back(c);
        return out;
    }

    LogCapture log;
    SteppedClock clock;
    JOX::ManualTimerBackend backend;
    std::unique_ptr<TestProduct> product;
    std::unique_ptr<ConnectHost> host;
    QuietNotify notify;

private:
    ScriptedMasterFactory* factory_ = nullptr;
};

} // namespace vexo::test
