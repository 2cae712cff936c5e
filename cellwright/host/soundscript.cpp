// The editor's sounds: the sound script's names precached through the host
// panel, and sounds played by name.
#include "cellwright/host/cellwright.h"
#include "foundation/keyvalues.h"
#include "foundation/strtools.h"
#include "host/hostinterfaces.h"
#include "host/hostpanel.h"
#include "keel/dbg.h"

namespace {

const char kSoundScriptPath[] = "scripts/game_sounds_editor.txt";
const char kSoundScriptTreeName[] = "game_sounds_editor.txt";

// The reader leaves the tree's own name and no children when the text held
// no key at all; that name is no sound.
bool HoldsSounds(KeyValues* script)
{
    return script->FirstChild() || script->NextSibling() ||
           V_CompareNoCase(script->KeyName(), kSoundScriptTreeName) != 0;
}

}  // namespace

void CCellwright::ReadSoundScript()
{
    if (!m_pHostPanel)
        return;
    KeyValues* script = new KeyValues(kSoundScriptTreeName);
    if (!script->ReadFile(g_pHostFiles, kSoundScriptPath, "MOD"))
        Warning("[QUINDLE2 CELLWRIGHT] The sound script %s could not be read; the editor plays no sounds\n",
                kSoundScriptPath);
    else if (!HoldsSounds(script))
        Warning("[QUINDLE2 CELLWRIGHT] The sound script %s names no sounds\n", kSoundScriptPath);
    else
    {
        // Only the entry names matter here: what an entry holds is the
        // host's description of the sound.
        for (const KeyValues* sound = script; sound; sound = sound->NextSibling())
            m_pHostPanel->PrecacheSound(sound->KeyName());
    }
    KeyValues::Destroy(script);
}

void CCellwright::PlaySoundByName(const char* name)
{
    if (m_pHostPanel)
        m_pHostPanel->PlaySound(name);
}
