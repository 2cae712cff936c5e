// Shared helpers of the editor core tests: readable vectors in failure
// messages and a near comparison for float vectors.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "cellwright/core/editorvector.h"

inline void PrintTo(const IntVector3D& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
inline void PrintTo(const QVector3D& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }

namespace coretest {

inline testing::AssertionResult NearlyEqual(const QVector3D& actual, const QVector3D& expected, float tolerance = 1e-5f)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        const float difference = actual[axis] - expected[axis];
        if (!(difference <= tolerance && difference >= -tolerance))
            return testing::AssertionFailure() << testing::PrintToString(actual) << " is not near "
                                               << testing::PrintToString(expected);
    }
    return testing::AssertionSuccess();
}

}  // namespace coretest
