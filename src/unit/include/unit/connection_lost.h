#pragma once

#include <stdexcept>
#include <string>

namespace JOX::exception {

/// Thrown by a connector when its peer has gone (end of stream, reset, a
/// broken pipe) or the connector was closed. `what()` is "connection_lost: "
/// followed by the error's text.
class connection_lost : public std::logic_error {
public:
    explicit connection_lost(const std::string& text) : std::logic_error("connection_lost: " + text) {}
};

} // namespace JOX::exception
