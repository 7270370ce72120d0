#pragma once

#include <core/logger/default_logger.h>

namespace JOX {

/// The diagnostics channel (2): its level comes from "logs/diagnostics"
/// (default 0, so it writes nothing until raised) and it writes no header.
class DiagsLogger : public DefaultLogger {
public:
    explicit DiagsLogger(int type = 2, int level = 3) : DefaultLogger(type, level) {}
    void open(std::string name) override;
};

} // namespace JOX
