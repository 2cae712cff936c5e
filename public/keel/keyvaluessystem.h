// The process-wide service behind tree-text nodes: node memory and the
// symbol tables of key names.
#pragma once

#include <stddef.h>

#include "keel/keelapi.h"

typedef int HKeySymbol;
#define INVALID_KEY_SYMBOL (-1)

class IKeyValuesSystem
{
public:
    virtual void* AllocKeyValuesMemory(size_t size) = 0;
    virtual void FreeKeyValuesMemory(void* memory) = 0;
    // Case-insensitive symbol of a name; -1 when absent and not created.
    virtual HKeySymbol GetSymbolForString(const char* name, bool create = true) = 0;
    virtual const char* GetStringForSymbol(HKeySymbol symbol) = 0;
    // Whether a bracketed platform condition such as "$LINUX" holds.
    virtual bool GetKeyValuesExpressionSymbol(const char* name) = 0;
    // Case-preserving symbol of a name; the case-insensitive one goes to caseInsensitive.
    virtual HKeySymbol GetSymbolForStringCaseSensitive(HKeySymbol& caseInsensitive, const char* name,
                                                       bool create = true) = 0;

protected:
    ~IKeyValuesSystem() = default;
};

KEEL_API IKeyValuesSystem* KeyValuesSystem();

// Wide text to UTF-8; size is the output capacity in bytes. Returns the bytes
// written including the terminator, 0 when nothing fits.
KEEL_API int V_UnicodeToUTF8(const wchar_t* unicode, char* utf8, int size);
