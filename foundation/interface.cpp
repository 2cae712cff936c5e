/*
 * Serves two separate jobs. CreateInterface walks a linked list of registrations and calls the
 * create function of the first name that matches. The connection half asks factories for the host
 * interfaces in a fixed table and writes the answers into global pointers, recording each slot it
 * fills with the current nesting depth so that a release clears just the slots of its own level.
 */
#include "foundation/interface.h"

#include <string.h>

#include "host/hostinterfaces.h"
#include "keel/dbg.h"

InterfaceRegistration* s_pInterfaceRegs = nullptr;

// Links itself in without a copy and nothing unlinks it, so the object must outlive its use in the
// list. Pushing at the head makes the newest of two equal names win.
InterfaceRegistration::InterfaceRegistration(InstantiateInterfaceFn create, const char* name)
    : m_CreateFn(create), m_pName(name), m_pNext(s_pInterfaceRegs)
{
    s_pInterfaceRegs = this;
}

void* CreateInterface(const char* name, int* returnCode)
{
    for (InterfaceRegistration* node = s_pInterfaceRegs; node; node = node->m_pNext)
    {
        if (name && strcmp(node->m_pName, name) == 0)
        {
            // Reports that the name was found; the create function's own result is not checked.
            if (returnCode)
                *returnCode = IFACE_OK;
            return node->m_CreateFn();
        }
    }
    if (returnCode)
        *returnCode = IFACE_FAILED;
    return nullptr;
}

CreateInterfaceFn ThisModuleFactory()
{
    return CreateInterface;
}

// ---- Interface connection ----------------------------------------------------------

namespace {

struct InterfaceSlotRow
{
    const char* identifier;
    void** slot;
};

template <class T>
void** SlotOf(T*& pointer)
{
    return reinterpret_cast<void**>(&pointer);
}

// The host interfaces a factory could hand out, by the identifiers the
// headless host would use.
const InterfaceSlotRow s_InterfaceTable[] = {
    {"HostFileSystem", SlotOf(g_pHostFiles)},
    {"HostEngineClient", SlotOf(g_pHostEngine)},
    {"HostMaterialSystem", SlotOf(g_pHostMaterials)},
    {"HostFrameGlobals", SlotOf(g_pHostFrameGlobals)},
    {"HostInput", SlotOf(g_pHostInput)},
    {"HostConsoleVars", SlotOf(g_pHostConsoleVars)},
};
constexpr int kInterfaceTableRows = int(sizeof(s_InterfaceTable) / sizeof(s_InterfaceTable[0]));

struct ConnectedSlot
{
    void** slot;
    int depth;
};

int s_nRegistrationCount = 0;
// One entry per table row is enough, because a slot is recorded at most once.
ConnectedSlot s_ConnectedSlots[kInterfaceTableRows];
int s_nConnectionDepth = 0;

bool IsRecorded(void** slot)
{
    for (int i = 0; i < s_nRegistrationCount; ++i)
    {
        if (s_ConnectedSlots[i].slot == slot)
            return true;
    }
    return false;
}

void Record(void** slot)
{
    if (s_nRegistrationCount >= kInterfaceTableRows)
        return;  // every row is recorded already
    s_ConnectedSlots[s_nRegistrationCount++] = {slot, s_nConnectionDepth};
}

// The first factory to answer wins. A pointer that was already set is kept and not recorded, so a
// release leaves it alone.
void ConnectOneInterface(CreateInterfaceFn factory, const char* identifier, void** slot)
{
    if (*slot)
        return;
    *slot = factory(identifier, nullptr);
    if (*slot)
        Record(slot);
}

void RefreshOneInterface(CreateInterfaceFn factory, const char* identifier, void** slot)
{
    *slot = factory(identifier, nullptr);
    // A recorded slot keeps its first depth, so releasing a nested connection does not clear what
    // an outer one filled.
    if (*slot && !IsRecorded(slot))
        Record(slot);
}

}  // namespace

void ConnectInterfaces(const CreateInterfaceFn* factories, int factoryCount)
{
    if (s_nRegistrationCount < 0)
        Error("APPSYSTEM: In ConnectInterfaces(), s_nRegistrationCount is %d!\n", s_nRegistrationCount);

    // Means that no slot has been recorded yet, so it stays true after a connection that filled
    // nothing.
    const bool firstConnection = s_nRegistrationCount == 0;
    for (int f = 0; f < factoryCount; ++f)
    {
        for (const InterfaceSlotRow& row : s_InterfaceTable)
        {
            if (firstConnection)
                ConnectOneInterface(factories[f], row.identifier, row.slot);
            else
                RefreshOneInterface(factories[f], row.identifier, row.slot);
        }
    }
    // Raised after the filling, so the first connection records depth 0.
    ++s_nConnectionDepth;
}

void ReleaseConnectedInterfaces()
{
    // Lowered first to match the recorded depth: after two connections it goes from 2 to 1 and
    // clears the slots recorded at 1.
    --s_nConnectionDepth;
    if (s_nConnectionDepth < 0)
        return;
    for (int i = 0; i < s_nRegistrationCount; ++i)
    {
        if (s_ConnectedSlots[i].depth == s_nConnectionDepth)
            *s_ConnectedSlots[i].slot = nullptr;
    }
}

void RefreshInterfaceByName(CreateInterfaceFn factory, const char* identifier)
{
    for (const InterfaceSlotRow& row : s_InterfaceTable)
    {
        if (identifier && strcmp(row.identifier, identifier) == 0)
            RefreshOneInterface(factory, row.identifier, row.slot);
    }
}
