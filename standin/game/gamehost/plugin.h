// The built plug-in as the game loads it: the library opened, the entry
// object read from its exported g_pCellwright.
#pragma once

#include <string>

#include "host/icellwright.h"

namespace gamehost {

class Plugin
{
public:
    Plugin() = default;
    ~Plugin() { Unload(); }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // Opens the library with every symbol resolved and reads its entry
    // object; false, with the loader's reason, when either fails.
    bool Load(const std::string& path, std::string* error);
    // Closes the library; its globals are destroyed now.
    void Unload();

    ICellwright* Entry() const { return m_Entry; }

private:
    void* m_Library = nullptr;
    ICellwright* m_Entry = nullptr;
};

}  // namespace gamehost
