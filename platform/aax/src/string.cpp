#include <aax/string.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

bool AAX_CString::ToDouble(double* value) const
{
    const char* begin = text_.c_str();
    char* end = nullptr;
    // strtod does not reset errno, so an old ERANGE would look like a failure here.
    errno = 0;
    const double number = std::strtod(begin, &end);
    if (end == begin || errno == ERANGE || !std::isfinite(number))
        return false;
    // strtod skips leading blanks itself; "12 dB" stops at the "d" and is refused.
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return false;
    *value = number;
    return true;
}

bool AAX_CString::ToInteger(std::int32_t* value) const
{
    double number = 0.0;
    if (!ToDouble(&number))
        return false;
    const double truncated = std::trunc(number);
    // Checked before the cast, which is undefined outside the range; "-3.7" gives -3.
    if (truncated < std::numeric_limits<std::int32_t>::min() || truncated > std::numeric_limits<std::int32_t>::max())
        return false;
    *value = static_cast<std::int32_t>(truncated);
    return true;
}
