#include "foundation/purevirtual.h"

#include "keel/platform.h"

void PureVirtualCallHandler()
{
    if (Plat_IsInDebugSession())
        __asm__ volatile("int3");
    WriteMiniDump();
    Plat_ExitProcess(1);
}

// Replaces the C++ runtime's handler, which pure slots of every vtable name.
extern "C" void __cxa_pure_virtual()
{
    PureVirtualCallHandler();
}
