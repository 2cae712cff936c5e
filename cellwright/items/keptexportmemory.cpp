#include "cellwright/items/keptexportmemory.h"

namespace {

// A plain array, constant-initialised and never destroyed, so that it is
// there for every object however early it is made and however late it goes.
// Each library keeps a handful of lists at most.
constexpr int kMaxKeptExportMemory = 32;
CKeptExportMemory* g_KeptExportMemory[kMaxKeptExportMemory];
int g_nKeptExportMemory = 0;

}  // namespace

CKeptExportMemory::CKeptExportMemory()
{
    // Past the limit an object still works; only its memory stays until exit.
    if (g_nKeptExportMemory < kMaxKeptExportMemory)
        g_KeptExportMemory[g_nKeptExportMemory++] = this;
}

CKeptExportMemory::~CKeptExportMemory()
{
    for (int i = 0; i < g_nKeptExportMemory; ++i)
        if (g_KeptExportMemory[i] == this)
        {
            g_KeptExportMemory[i] = g_KeptExportMemory[--g_nKeptExportMemory];
            return;
        }
}

void ReleaseKeptExportMemory()
{
    for (int i = 0; i < g_nKeptExportMemory; ++i)
        g_KeptExportMemory[i]->Release();
}
