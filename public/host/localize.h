// The game's localisation: translations of "#token" texts.
#pragma once

#include <wchar.h>

class IHostLocalize
{
public:
    virtual ~IHostLocalize() = default;
    // The translation of a token, its leading "#" included; null when the
    // game has none.
    virtual const wchar_t* Find(const char* token) = 0;
};
