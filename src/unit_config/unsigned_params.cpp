/*
 * Looks up, per hardware type, which parameter identifiers hold unsigned bytes; for type 13 these
 * are 10 to 15 inclusive.
 */
#include <unit_config/unsigned_params.h>

namespace JOX {

bool isUnsignedParam(std::uint16_t hwType, std::uint64_t parameterId)
{
    switch (hwType) {
    case 3: return parameterId == 10 || parameterId == 11;
    case 13: return parameterId >= 10 && parameterId <= 15;
    case 15: return parameterId == 17 || parameterId == 18;
    case 19: return parameterId >= 9 && parameterId <= 14;
    default: return false;
    }
}

} // namespace JOX
