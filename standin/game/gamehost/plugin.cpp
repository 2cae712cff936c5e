#include "standin/game/gamehost/plugin.h"

#include <dlfcn.h>

namespace gamehost {

namespace {

const char* const kOperationNames[kOperationCount] = {
    "SetHostInterfaces", "ApplySchemeSettings", "SetShowing", "UpdateDefault", "Update", "RenderCellwright",
    "RenderCellwrightGlow", "RenderCellwrightUI", "ShouldDrawWorld", "CaptureFreezeFrame", "GetFlashlightState",
    "KeyPress", "KeyRelease", "MousePress", "MouseRelease", "MouseDoubleClick", "MouseWheel", "MouseMove",
    "NewPuzzle", "OpenPuzzle", "SaveFromGame", "Compile", "CancelCompile", "IsCompiling", "SetActive", "IsActive",
    "IsModified", "IsPreviewDirty", "HasInvalidItems", "IsOverBudget", "WasJustSaved", "RequestScreenshot",
    "GetPuzzleInfo", "SetPuzzleInfo", "CancelViewportActivity", "PlayStartupSound", "PlayExitSound",
    "GetCompileResult", "GetPuzzleTags", "HandleEscape", "CanClose", "Quit", "Init", "LoadAssets", "FinishInit",
    "Reset", "Close", "OpenFromPuzzlesFolder", "SaveToPuzzlesFolder", "ExportToPath", "Publish", "Autosave",
    "LoadFromKeyValues", "IsMultiplayerSession",
};

}  // namespace

const char* OperationName(Operation operation)
{
    return operation >= 0 && operation < kOperationCount ? kOperationNames[operation] : "?";
}

bool Plugin::Load(const std::string& path, std::string* error)
{
    Unload();
    m_Library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_Library)
    {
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

bool Plugin::Has(Operation operation) const
{
    if (!m_Entry || operation < 0 || operation >= kOperationCount)
        return false;
    // The table pointer is the object's first word; the slots follow in the
    // interface's order (the interface has no destructor of its own).
    void* const* table = *reinterpret_cast<void* const* const*>(m_Entry);
    return table[operation] != nullptr;
}

}  // namespace gamehost
