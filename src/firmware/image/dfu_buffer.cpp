#include <firmware/dfu_buffer.h>

namespace JOX {

DFUBuffer::~DFUBuffer() = default;

} // namespace JOX
