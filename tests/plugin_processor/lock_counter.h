#pragma once
// Counts the mutex and read-write lock acquisitions (also attempts) that the
// calling thread makes, by standing in for the POSIX lock functions in the
// test program and passing each call on to the C library.

#include <cstddef>

namespace vexo::test {

/// Lock calls made on the calling thread since it started.
std::size_t threadLockCalls() noexcept;

} // namespace vexo::test
