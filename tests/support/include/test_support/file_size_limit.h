#pragma once
// Cut-short writes: a file-size limit on this process, as a full disk would
// set one.

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace vexo::test {

/// While it lives, writes past `bytes` of any file of this process fail
/// (EFBIG), as on a full disk: a file written then is cut short.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &previous_), 0);
        rlimit limited = previous_;
        limited.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    ~FileSizeLimit() { EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &previous_), 0); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
};

} // namespace vexo::test
