#pragma once

namespace boost::asio {
class io_context;
}

namespace JOX {

/// Holder of the process-wide I/O context on which every connector socket is
/// created. No thread runs it: all socket operations of the connectors are
/// blocking and run on their caller's thread.
class ASIOBoost {
public:
    virtual ~ASIOBoost() = default;

    /// The one io_context of the process, created on the first call
    /// (thread-safe) and destroyed at exit.
    static boost::asio::io_context& getIOContext();
};

} // namespace JOX
