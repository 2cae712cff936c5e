/*
 * Keeps separate warning counters for the multi-list, so its overflow messages do not use up the
 * linked list's ten.
 */
#include "foundation/utlmultilist.h"

namespace utl_detail {

namespace {
int g_MemoryWarnings = 0;
int g_IndexWarnings = 0;
}  // namespace

void WarnMultiListMemoryExhausted()
{
    WarnAtMostTenTimes(g_MemoryWarnings, "CUtlMultiList overflow! (exhausted memory allocator)\n");
}

void WarnMultiListIndexExhausted()
{
    WarnAtMostTenTimes(g_IndexWarnings, "CUtlMultiList overflow! (exhausted index range)\n");
}

}  // namespace utl_detail
