// Double of the IK rule collection: it records each call instead of reading
// the sequence's rules, so tests can see what pose accumulation asked for.
#pragma once

#include <vector>

class CIKSolverContext;

namespace ikrulesdouble {

struct Call
{
    const CIKSolverContext* context;
    int sequence;
    float cycle;
    const float* poseParameters;
    float weight;
};

const std::vector<Call>& Calls();
void Reset();

}  // namespace ikrulesdouble
