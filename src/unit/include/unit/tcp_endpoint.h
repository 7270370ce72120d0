#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace JOX {

/// One resolved TCP endpoint, free of the socket library's types.
struct TcpEndpoint {
    std::string address; ///< numeric address, "127.0.0.1" or "::1"
    std::uint16_t port = 0;
    std::string hostName; ///< the name that was resolved
    bool v6 = false;

    /// "127.0.0.1:50167", or "[::1]:50167" for IPv6: the registry key.
    std::string text() const;

    /// Resolves `host` and `service` for TCP (any address family, default
    /// flags), in the resolver's order. Throws a std::system_error whose text
    /// begins with "resolve" when the name cannot be resolved. Blocks.
    static std::vector<TcpEndpoint> resolve(const std::string& host, const std::string& service);
};

} // namespace JOX
