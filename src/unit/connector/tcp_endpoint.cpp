/*
 * Looks up a host and service, blocking the caller, and lists each result as a numeric endpoint
 * that can be printed.
 */
#include <unit/tcp_endpoint.h>

#include <unit/asio_boost.h>

#include "error_code_p.h"

#include <boost/asio/ip/tcp.hpp>

#include <system_error>

namespace JOX {

std::string TcpEndpoint::text() const
{
    // Brackets keep the port's colon apart from the address's own: ::1 with port 80 gives
    // [::1]:80.
    const std::string host = v6 ? "[" + address + "]" : address;
    return host + ":" + std::to_string(port);
}

std::vector<TcpEndpoint> TcpEndpoint::resolve(const std::string& host, const std::string& service)
{
    boost::asio::ip::tcp::resolver resolver(ASIOBoost::getIOContext());
    boost::system::error_code error;
    // Passing `error` stops Boost throwing its own exception, so callers see only
    // std::system_error.
    const auto results = resolver.resolve(host, service, error);
    if (error)
        throw std::system_error(detail::toStd(error), "resolve");
    std::vector<TcpEndpoint> endpoints;
    for (const auto& entry : results) {
        TcpEndpoint endpoint;
        endpoint.address = entry.endpoint().address().to_string();
        endpoint.port = entry.endpoint().port();
        endpoint.hostName = entry.host_name();
        endpoint.v6 = entry.endpoint().address().is_v6();
        endpoints.push_back(std::move(endpoint));
    }
    return endpoints;
}

} // namespace JOX
