#include "animation/sequencepose.h"

#include "animation/sequenceinfo.h"

namespace {

// A middle weight this small is dropped, leaving a blend of two corners.
constexpr float kNegligibleWeight = 0.001f;

}  // namespace

void ThreeWayBlendWeights(int column, int row, float s, float t, const StudioSequenceDesc& sequenceDesc,
                          int animations[3], float weights[3])
{
    struct Corner
    {
        int column;
        int row;
    };
    Corner corners[3];
    float x, y;
    if ((column + row) % 2 != 0)
    {
        if (s + t > 1.0f)
        {
            x = 1.0f - t;
            y = s + t - 1.0f;
            corners[0] = {column + 1, row};
            corners[1] = {column + 1, row + 1};
            corners[2] = {column, row + 1};
        }
        else
        {
            x = t;
            y = 1.0f - s - t;
            corners[0] = {column, row + 1};
            corners[1] = {column, row};
            corners[2] = {column + 1, row};
        }
    }
    else if (s > t)
    {
        x = 1.0f - s;
        y = s - t;
        corners[0] = {column, row};
        corners[1] = {column + 1, row};
        corners[2] = {column + 1, row + 1};
    }
    else
    {
        x = s;
        y = t - s;
        corners[0] = {column + 1, row + 1};
        corners[1] = {column, row + 1};
        corners[2] = {column, row};
    }
    if (y < kNegligibleWeight)
        y = 0.0f;
    weights[0] = x;
    weights[1] = y;
    weights[2] = 1.0f - x - y;
    for (int i = 0; i < 3; ++i)
        animations[i] = SequenceGridEntry(&sequenceDesc, corners[i].column, corners[i].row);
}
