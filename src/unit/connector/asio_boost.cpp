/*
 * Hands out one shared io_context, built on the first call.
 */
#include <unit/asio_boost.h>

#include <boost/asio/io_context.hpp>

namespace JOX {

boost::asio::io_context& ASIOBoost::getIOContext()
{
    static boost::asio::io_context context;
    return context;
}

} // namespace JOX
