#pragma once
// What the code under test writes to standard error (the views' log lines).

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vexo::test {

inline std::string stderrOf(const std::function<void()>& run)
{
    ::testing::internal::CaptureStderr();
    run();
    return ::testing::internal::GetCapturedStderr();
}

} // namespace vexo::test
