/*
 * Gives each editor sound number a sound name and plays sounds through the host's services. The
 * names are copied into the factory once, before the host reads its sound script; after that,
 * playing by number looks the name up and hands it on to playing by name.
 */
#include "cellwright/core/hostservices.h"
#include "cellwright/items/editoritemfactory.h"

namespace {

// The position is the sound number: 5 plays "JqEditor.Error", so a name moved here changes what
// callers hear.
const char* const kEditorSoundNames[kEditorSoundCount] = {
    "JqEditor.OnEditorStartup",   "JqEditor.ConnectItems",      "JqEditor.DisconnectItems",
    "JqEditor.ExtrudeGeo",        "JqEditor.CarveGeo",          "JqEditor.Error",
    "JqEditor.MenuFocus",         "JqEditor.MenuSelect",        "JqEditor.MenuIncrement",
    "JqEditor.MenuDecrement",     "JqEditor.RaisePanel",        "JqEditor.LowerPanel",
    "JqEditor.Config4WayChanged", "JqEditor.Config5WayChanged", "JqEditor.Config8WayChanged",
    "JqEditor.Config36WayChanged", "JqEditor.ConfigPseudoHandleChanged", "JqEditor.correction",
    "JqEditor.tilepick",          "JqEditor.TileDoubleClick",   "JqEditor.DropperEnabled",
    "JqEditor.DropperDisabled",
};

}  // namespace

void CEditorItemFactory::InitEditorSounds()
{
    for (int i = 0; i < kEditorSoundCount; ++i)
        m_EditorSoundNames[i] = kEditorSoundNames[i];
    GetEditorHostServices()->ReadSoundScript();
}

void CEditorItemFactory::PlaySoundByName(const char* name)
{
    // With no main window, or with sounds switched off, the request is dropped silently.
    IEditorHostServices* window = FindEditorMainWindow();
    if (window && window->ArePlaySoundsEnabled())
        window->PlaySoundByName(name);
}

void CEditorItemFactory::PlayEditorSound(int index)
{
    if (index < 0 || index >= kEditorSoundCount || m_EditorSoundNames[index].CharCount() == 0)
        return;
    PlaySoundByName(m_EditorSoundNames[index]);
}
