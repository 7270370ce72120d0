#include "image/dfu_buffer_p.h"

namespace JOX {

DFUBuffer::~DFUBuffer() = default;

} // namespace JOX
