// Interface factories: a module hands out its interface objects by name
// through one exported function, CreateInterface. This library's own factory
// answers from the registration list s_pInterfaceRegs, which nothing fills,
// so it always reports failure; the game finds the plug-in's entry object
// through its exported data symbol instead.
#pragma once

#define CW_EXPORT __attribute__((visibility("default")))

// Return codes of a factory.
enum
{
    IFACE_OK = 0,
    IFACE_FAILED = 1,
};

// (interface name, return code or null) -> interface object or null.
typedef void* (*CreateInterfaceFn)(const char* name, int* returnCode);
typedef void* (*InstantiateInterfaceFn)();

// One node of the registration list; constructing it pushes it at the head.
class InterfaceRegistration
{
public:
    InterfaceRegistration(InstantiateInterfaceFn create, const char* name);

    InstantiateInterfaceFn m_CreateFn;
    const char* m_pName;  // not owned
    InterfaceRegistration* m_pNext;
};

extern "C" {
// Head of the registration list, null at load.
extern CW_EXPORT InterfaceRegistration* s_pInterfaceRegs;
// Looks the name up in s_pInterfaceRegs (case-sensitive). Sets the return code
// to IFACE_OK and returns the created object when found, else IFACE_FAILED
// and null. A null return code is allowed.
CW_EXPORT void* CreateInterface(const char* name, int* returnCode);
}

// The function behind CreateInterface.
CreateInterfaceFn ThisModuleFactory();

// ---- Interface connection ----------------------------------------------------------
// Fills global interface pointers from a list of factories, using a table of
// (identifier, global slot) rows. A nesting depth lets a later connection be
// released without clearing what an earlier one filled.
void ConnectInterfaces(const CreateInterfaceFn* factories, int factoryCount);
// Clears the slots filled at the innermost depth.
void ReleaseConnectedInterfaces();
// Asks the factory again for every row with this identifier.
void RefreshInterfaceByName(CreateInterfaceFn factory, const char* identifier);
