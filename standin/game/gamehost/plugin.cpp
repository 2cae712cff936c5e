/*
 * Opens a shared library with dlopen and takes from it the object that g_pCellwright points to;
 * Load drops whatever was held before, and when it fails both members are null.
 */
#include "standin/game/gamehost/plugin.h"

#include <dlfcn.h>

namespace gamehost {

bool Plugin::Load(const std::string& path, std::string* error)
{
    Unload();
    m_Library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_Library)
    {
        // dlerror clears its message as it returns it, so one call is kept and tested.
        const char* reason = dlerror();
        *error = "cannot load the plug-in " + path + ": " + (reason ? reason : "unknown reason");
        return false;
    }
    auto* pointer = static_cast<ICellwright**>(dlsym(m_Library, "g_pCellwright"));
    if (!pointer || !*pointer)
    {
        *error = "the plug-in " + path + " exports no entry object g_pCellwright";
        Unload();
        return false;
    }
    m_Entry = *pointer;
    return true;
}

void Plugin::Unload()
{
    m_Entry = nullptr;
    if (m_Library)
        dlclose(m_Library);
    m_Library = nullptr;
}

}  // namespace gamehost
