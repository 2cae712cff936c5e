// The built plug-in as the game loads it: the library opened, the entry
// object read from its exported g_pCellwright, and which operations it has
// bodies for.
#pragma once

#include <string>

#include "host/icellwright.h"

namespace gamehost {

// Slots of the entry object's table, in the interface's order.
enum Operation : int
{
    kSetHostInterfaces, kApplySchemeSettings, kSetShowing, kUpdateDefault, kUpdate, kRenderCellwright,
    kRenderCellwrightGlow, kRenderCellwrightUI, kShouldDrawWorld, kCaptureFreezeFrame, kGetFlashlightState,
    kKeyPress, kKeyRelease, kMousePress, kMouseRelease, kMouseDoubleClick, kMouseWheel, kMouseMove,
    kNewPuzzle, kOpenPuzzle, kSaveFromGame, kCompile, kCancelCompile, kIsCompiling, kSetActive, kIsActive,
    kIsModified, kIsPreviewDirty, kHasInvalidItems, kIsOverBudget, kWasJustSaved, kRequestScreenshot,
    kGetPuzzleInfo, kSetPuzzleInfo, kCancelViewportActivity, kPlayStartupSound, kPlayExitSound,
    kGetCompileResult, kGetPuzzleTags, kHandleEscape, kCanClose, kQuit, kInit, kLoadAssets, kFinishInit,
    kReset, kClose, kOpenFromPuzzlesFolder, kSaveToPuzzlesFolder, kExportToPath, kPublish, kAutosave,
    kLoadFromKeyValues, kIsMultiplayerSession,
    kOperationCount
};
static_assert(kOperationCount == 54, "the entry object has 54 operations");

const char* OperationName(Operation operation);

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

    // The plug-in has a body for the operation. A part of the editor not
    // built yet links as an unresolved weak reference, which leaves its slot
    // in the table empty; calling it would jump to nothing.
    bool Has(Operation operation) const;

private:
    void* m_Library = nullptr;
    ICellwright* m_Entry = nullptr;
};

}  // namespace gamehost
