#pragma once
// Socket errors as std::error_code, so that the connectors' public interface
// carries no Boost type.

#include <boost/asio/error.hpp>
#include <boost/system/error_code.hpp>

#include <system_error>

namespace JOX::detail {

inline std::error_code toStd(const boost::system::error_code& error)
{
    if (!error)
        return {};
    // The end of the stream counts as the peer's reset.
    if (error == boost::asio::error::eof)
        return std::make_error_code(std::errc::connection_reset);
    if (error.category() == boost::system::system_category())
        return {error.value(), std::system_category()};
    return {error.value(), std::generic_category()};
}

/// Errors that mean the peer has gone or the socket was shut down.
inline bool isPeerGone(const std::error_code& error)
{
    return error == std::errc::connection_reset || error == std::errc::broken_pipe ||
           error == std::errc::connection_aborted || error == std::errc::not_connected ||
           error == std::errc::bad_file_descriptor;
}

} // namespace JOX::detail
