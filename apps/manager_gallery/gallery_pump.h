#pragma once
// The waits the gallery's toolkit windows need before a picture: the
// built-in loop run for a while or until a condition holds.

#include <slint/platform.h>

#include <chrono>
#include <functional>

inline void pumpFor(int milliseconds)
{
    slint::platform::run_until([] { return false; }, std::chrono::milliseconds(milliseconds));
}

inline bool pumpUntil(const std::function<bool()>& done)
{
    return slint::platform::run_until(done, std::chrono::seconds(20));
}
