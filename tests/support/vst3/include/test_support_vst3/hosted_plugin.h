#pragma once
// A test with one plug-in instance in the project's test host, and the
// signals such tests feed it.

#include <test_support_vst3/test_host.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexo::test::vst3 {

/// Owns the loaded bundle and the instance; what the test needs beside
/// them (a simulated unit, configuration) it sets up before `open`.
class HostedPluginTest : public testing::Test {
protected:
    /// Loads `bundle` and makes an instance of `classId` (by default the
    /// bundle's first audio processor class), both halves connected. A
    /// fatal failure when any step fails: callers that go on afterwards
    /// check HasFatalFailure() (or wrap the call in
    /// ASSERT_NO_FATAL_FAILURE).
    /// `runLoop` (when given) is offered with the host context.
    void open(const std::string& bundle, std::optional<std::vector<int8>> classId = std::nullopt,
              Linux::IRunLoop* runLoop = nullptr);
    /// Ends the instance, then unloads the bundle; the fixture's TearDown
    /// calls it too.
    void close();
    void TearDown() override { close(); }

    std::unique_ptr<Vst3Module> module;
    std::unique_ptr<PluginInstance> instance;
};

/// `channels` channels of `samples` values in -1..1 from `seed`, each
/// channel starting with values a lossy copy would change (a denormal,
/// then a negative zero).
BusSamples noise(std::size_t channels, std::size_t samples, unsigned seed);

/// The same bits, sample for sample.
bool bitExact(const std::vector<float>& a, const std::vector<float>& b);

} // namespace vexo::test::vst3
