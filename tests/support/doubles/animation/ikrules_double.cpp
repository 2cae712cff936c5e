/*
 * Replaces the solver's rule collection with an append to one list, which tests read through
 * Calls() and empty with Reset().
 */
#include "animation/iksolvercontext.h"
#include "tests/support/doubles/animation/ikrulesdouble.h"

namespace {

std::vector<ikrulesdouble::Call> g_Calls;

}  // namespace

void CIKSolverContext::CollectSequenceRules(const StudioSequenceDesc&, int sequenceIndex, float cycle,
                                            const float* poseParameters, float weight)
{
    // Only the pointer to the pose parameters is kept, so it can be read only while the caller's
    // array lives.
    g_Calls.push_back({this, sequenceIndex, cycle, poseParameters, weight});
}

namespace ikrulesdouble {

const std::vector<Call>& Calls()
{
    return g_Calls;
}

void Reset()
{
    g_Calls.clear();
    // clear() keeps the capacity; this asks for the memory back.
    g_Calls.shrink_to_fit();
}

}  // namespace ikrulesdouble
