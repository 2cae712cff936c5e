// Float to int conversion that is defined for every float: truncation toward
// zero, out-of-range values saturate at the int range and NaN gives 0.
#pragma once

#include <limits.h>

inline int SaturatingFloatToInt(float value)
{
    if (value != value)
        return 0;
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return int(value);
}
