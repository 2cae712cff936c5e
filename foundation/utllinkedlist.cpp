#include "foundation/utllinkedlist.h"

namespace utl_detail {

namespace {
constexpr int kMaxWarnings = 10;
int g_MemoryWarnings = 0;
int g_IndexWarnings = 0;
}  // namespace

void WarnLinkedListMemoryExhausted()
{
    if (g_MemoryWarnings < kMaxWarnings)
    {
        ++g_MemoryWarnings;
        Warning("CUtlLinkedList overflow! (exhausted memory allocator)\n");
    }
}

void WarnLinkedListIndexExhausted()
{
    if (g_IndexWarnings < kMaxWarnings)
    {
        ++g_IndexWarnings;
        Warning("CUtlLinkedList overflow! (exhausted index range)\n");
    }
}

}  // namespace utl_detail
