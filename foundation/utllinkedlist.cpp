/*
 * Holds the non-template half of the 16-bit containers: capped overflow warnings, and the capacity
 * rule both list templates consult before reallocating their block.
 */
#include "foundation/utllinkedlist.h"

namespace utl_detail {

namespace {
constexpr int kMaxWarnings = 10;
int g_MemoryWarnings = 0;
int g_IndexWarnings = 0;
}  // namespace

void WarnAtMostTenTimes(int& printed, const char* message)
{
    if (printed < kMaxWarnings)
    {
        ++printed;
        Warning("%s", message);
    }
}

void WarnLinkedListMemoryExhausted()
{
    WarnAtMostTenTimes(g_MemoryWarnings, "CUtlLinkedList overflow! (exhausted memory allocator)\n");
}

void WarnLinkedListIndexExhausted()
{
    WarnAtMostTenTimes(g_IndexWarnings, "CUtlLinkedList overflow! (exhausted index range)\n");
}

int GrowCountWithin16Bits(int allocated, int extra, int growSize, int startCount)
{
    const int64_t need = int64_t(allocated) + extra;
    int64_t count;
    if (growSize > 0)
    {
        // Needing 21 with grow size 10 gives 10 * (20 / 10 + 1) = 30.
        count = int64_t(growSize) * ((need - 1) / growSize + 1);
    }
    else
    {
        count = allocated ? allocated : startCount;
        // startCount must be positive, or this loop never ends for an empty block.
        while (count < need)
            count *= 2;
    }
    if (int64_t(uint16_t(count)) >= need)
        return int(count);
    // Past 16 bits: 65536 becomes 65535, other counts settle halfway toward
    // what is needed; nothing beyond 65535 elements is ever allocated.
    if (need > 0xFFFF)
        return allocated;
    if (uint16_t(count) == 0)
        return int(count - 1);
    // With 40000 allocated and one more needed, doubling gives 80000, which wraps to 14464; one
    // halving step gives 60000, which fits.
    while (int64_t(uint16_t(count)) < need)
        count = (count + need) / 2;
    return int(count);
}

}  // namespace utl_detail
