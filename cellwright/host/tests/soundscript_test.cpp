// The editor's sounds: the sound script's entries precached through the
// host panel, the authored script, and sounds played by name.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cellwright/host/cellwright.h"
#include "foundation/tests/gamefolder.h"
#include "tests/support/runtimefixture.h"

namespace {

// Relative to the "MOD" search path for the reader, to mod/ for the scripts the tests write and to
// content/ for the authored one. The expected messages below spell the path out again, so a change
// here must reach them too.
const char kScriptPath[] = "scripts/game_sounds_editor.txt";

class SoundScriptTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        m_Folder.Files().AddSearchPath(m_Folder.Root() + "/mod", "MOD");
        g_pCellwright->m_pHostPanel = &Panel();
    }
    void TearDown() override
    {
        // The global editor object holds only a raw pointer to a panel that goes away with
        // m_Folder, so the pointer is cleared while the panel still exists.
        g_pCellwright->m_pHostPanel = nullptr;
        RuntimeTest::TearDown();
    }

    standin::HostPanel& Panel() { return m_Folder.Game().Panel(); }
    void WriteScript(const std::string& text) { m_Folder.WriteFile(std::string("mod/") + kScriptPath, text); }

    GameFolder m_Folder;
};

// Reads from the source tree, not from the test's game folder, so the authored files themselves
// are checked.
std::string ReadSource(const std::string& path) { return GameFolder::ReadWholeFile(std::string(CW_SOURCE_ROOT) + "/" + path); }

TEST_F(SoundScriptTest, EveryTopLevelEntryIsPrecachedByName)
{
    // Only the names count: what an entry holds is the game's.
    WriteScript("\"Editor.First\"\n{\n\t\"wave\"\t\"a.wav\"\n}\n"
                "// a comment between entries\n"
                "\"Editor.Second\" { \"nested\" { \"deeper\" \"1\" } }\n"
                "\"Editor.Third\" {}\n");
    g_pCellwright->ReadSoundScript();
    // Comparing vectors checks the order of the script too. Inner keys such as "wave" and "deeper"
    // would show up here as extra names.
    EXPECT_EQ(Panel().Precached(), (std::vector<std::string>{"Editor.First", "Editor.Second", "Editor.Third"}));
    EXPECT_TRUE(Panel().Sounds().empty());
}

TEST_F(SoundScriptTest, ScriptsWithoutSoundsPrecacheNothingAndSaySo)
{
    // The missing file has to come first: the later cases write a script that stays in the folder
    // for the rest of the test.
    const struct
    {
        const char* what;
        const char* script;  // null: no file at all
        const char* message;
    } cases[] = {
        {"missing", nullptr, "The sound script scripts/game_sounds_editor.txt could not be read"},
        {"empty", "", "The sound script scripts/game_sounds_editor.txt could not be read"},
        {"only blanks and comments", "  \n// nothing here\n\t\n", "The sound script scripts/game_sounds_editor.txt names no sounds"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The first two cases expect the same message, so without clearing, the second would count
        // 2 instead of 1.
        keeltest::ClearLog();
        if (c.script)
            WriteScript(c.script);
        g_pCellwright->ReadSoundScript();
        EXPECT_TRUE(Panel().Precached().empty());
        EXPECT_EQ(LogCountContaining(c.message), 1u);
    }
}

TEST_F(SoundScriptTest, AScriptCutShortStillPrecachesTheEntriesBeforeTheCut)
{
    // The text ends after the key "wave", with neither a value nor a closing brace. Only the first
    // entry is checked; whether Editor.Cut is precached as well is left open.
    WriteScript("\"Editor.Whole\" { \"wave\" \"a.wav\" }\n\"Editor.Cut\" { \"wave\" ");
    g_pCellwright->ReadSoundScript();
    ASSERT_FALSE(Panel().Precached().empty());
    EXPECT_EQ(Panel().Precached().front(), "Editor.Whole");
}

TEST_F(SoundScriptTest, WithoutTheHostPanelNothingIsReadOrPlayed)
{
    WriteScript("\"Editor.First\" {}\n");
    // The script is already in place and readable, so the empty lists below can only come from the
    // absent panel.
    g_pCellwright->m_pHostPanel = nullptr;
    g_pCellwright->ReadSoundScript();
    g_pCellwright->PlaySoundByName("Editor.First");
    EXPECT_TRUE(Panel().Precached().empty());
    EXPECT_TRUE(Panel().Sounds().empty());
}

TEST_F(SoundScriptTest, ANamedSoundPlaysThroughTheHostPanel)
{
    g_pCellwright->PlaySoundByName("JqEditor.MenuSelect");
    EXPECT_EQ(Panel().Sounds(), std::vector<std::string>{"JqEditor.MenuSelect"});
}

// The script the editor ships names every sound the editor's code and item
// definitions play, once each.
TEST_F(SoundScriptTest, TheAuthoredScriptNamesEverySoundTheEditorPlays)
{
    WriteScript(ReadSource(std::string("content/") + kScriptPath));
    g_pCellwright->ReadSoundScript();
    const std::vector<std::string>& precached = Panel().Precached();
    const std::set<std::string> names(precached.begin(), precached.end());
    // The set drops repeats: three names with one of them doubled would give sizes 2 and 3.
    EXPECT_EQ(names.size(), precached.size()) << "a sound named twice";

    // Kept by hand, so a sound newly played from code has to be added here. The check runs one
    // way: extra names in the script pass. Case matters, as in "JqEditor.correction".
    const std::vector<std::string> played = {
        "JqEditor.OnEditorStartup", "JqEditor.OnEditorExit", "JqEditor.ConnectItems", "JqEditor.DisconnectItems",
        "JqEditor.ExtrudeGeo", "JqEditor.CarveGeo", "JqEditor.Error", "JqEditor.MenuFocus", "JqEditor.MenuSelect",
        "JqEditor.MenuIncrement", "JqEditor.MenuDecrement", "JqEditor.RaisePanel", "JqEditor.LowerPanel",
        "JqEditor.Config4WayChanged", "JqEditor.Config5WayChanged", "JqEditor.Config8WayChanged",
        "JqEditor.Config36WayChanged", "JqEditor.ConfigPseudoHandleChanged", "JqEditor.correction",
        "JqEditor.tilepick", "JqEditor.TileDoubleClick", "JqEditor.DropperEnabled", "JqEditor.DropperDisabled",
        "JqEditor.PlaceOther", "JqEditor.ExpandOther", "JqEditor.CollapseOther", "JqEditor.RemoveOther"};
    for (const std::string& sound : played)
        EXPECT_EQ(names.count(sound), 1u) << sound;

    // Sounds the item definitions name are played too.
    const std::string definitions = ReadSource("content/editoritems.txt");
    // The group captures the name without its quotes. A name with a second dot or a hyphen would
    // not match and would go unchecked.
    const std::regex soundName("\"(JqEditor\\.[A-Za-z0-9_]+)\"");
    // The iterator refers to both the text and the regex, so both are named locals that outlive
    // the loop. With no match at all the body never runs and nothing is checked.
    for (std::sregex_iterator match(definitions.begin(), definitions.end(), soundName), end; match != end; ++match)
        EXPECT_EQ(names.count((*match)[1]), 1u) << (*match)[1];
}

}  // namespace
