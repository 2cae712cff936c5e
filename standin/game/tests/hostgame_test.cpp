// The headless game's engine client, game events, frame globals, console
// variables and panel, as the plug-in reaches them through the host pointers.
#include <gmock/gmock.h>

#include "foundation/convar.h"
#include "foundation/convarref.h"
#include "host/hostinterfaces.h"
#include "keel/platform.h"
#include "standin/game/headlessgame.h"
#include "tests/support/runtimefixture.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Each test gets its own bound game, so the g_pHost pointers and m_Game's accessors lead to the
// same objects: a body acts through the one and checks through the other.
class HostGameTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        // The override replaces the base's SetUp, so that has to be called by hand. It runs before
        // the game is bound.
        RuntimeTest::SetUp();
        m_Game.Bind();
    }

    // Creates and fires an event the way the editor does.
    static void FireNamed(const char* name)
    {
        // Creation isn't forced here, so for a name marked unheard CreateEvent gives null and
        // there is nothing to fire.
        if (IHostGameEvent* event = g_pHostGameEvents->CreateEvent(name, false, nullptr))
            g_pHostGameEvents->FireEvent(event);
    }

    standin::HeadlessGame m_Game;
};

TEST_F(HostGameTest, CommandsAndEventsKeepTheirKindsAndTheirOrder)
{
    g_pHostEngine->ClientCmd_Unrestricted("setpause nomsg");
    FireNamed("cellwright_showing");
    g_pHostEngine->SendClientCommand("cl_cellwright_start_editing");
    g_pHostEngine->ClientCmd_Unrestricted("unpause nomsg");

    // Engine calls and events share one log, in which a prefix tells the kind: console, event or
    // client. This is the check on the order between kinds.
    EXPECT_THAT(m_Game.Messages().Described(),
                ElementsAre("console setpause nomsg", "event cellwright_showing", "client cl_cellwright_start_editing",
                            "console unpause nomsg"));
    // The lists kept by kind drop the prefix and hold their own kind alone, so they can't show how
    // a command and an event were ordered.
    EXPECT_THAT(m_Game.Engine().Commands(), ElementsAre("setpause nomsg", "unpause nomsg"));
    EXPECT_THAT(m_Game.Engine().ClientCommands(), ElementsAre("cl_cellwright_start_editing"));
    EXPECT_THAT(m_Game.Events().Fired(), ElementsAre("cellwright_showing"));

    // The clear reaches the engine's list too. A test that clears halfway must check the earlier
    // commands first.
    m_Game.Messages().Clear();
    EXPECT_THAT(m_Game.Engine().Commands(), IsEmpty());
}

TEST_F(HostGameTest, EngineAnswersWhatTheTestSets)
{
    EXPECT_EQ(g_pHostEngine->GetPlayerCount(), 1) << "a single-player game";
    EXPECT_FALSE(g_pHostEngine->IsInGame());

    m_Game.Engine().SetPlayerCount(2);
    m_Game.Engine().SetInGame(true);
    EXPECT_EQ(g_pHostEngine->GetPlayerCount(), 2);
    EXPECT_TRUE(g_pHostEngine->IsInGame());
}

TEST_F(HostGameTest, UnheardEventsAreNotCreatedUnlessForced)
{
    m_Game.Events().SetUnheard("cellwright_fully_hidden");
    EXPECT_EQ(g_pHostGameEvents->CreateEvent("cellwright_fully_hidden", false, nullptr), nullptr);

    int serial = 0;
    // With force set the event is made although nobody hears it, and the serial is written through
    // the pointer, hence the start value 0.
    IHostGameEvent* forced = g_pHostGameEvents->CreateEvent("cellwright_fully_hidden", true, &serial);
    ASSERT_NE(forced, nullptr);
    EXPECT_STREQ(forced->GetName(), "cellwright_fully_hidden");
    EXPECT_GT(serial, 0);
    EXPECT_EQ(m_Game.Events().UnfiredCount(), 1) << "created and not yet fired";
    EXPECT_TRUE(g_pHostGameEvents->FireEvent(forced));
    EXPECT_EQ(m_Game.Events().UnfiredCount(), 0);
    // The first fire used the event up, taking the unfired count from 1 to 0. The same pointer is
    // then refused with false and counted as a bad fire.
    EXPECT_FALSE(g_pHostGameEvents->FireEvent(forced)) << "a second fire of a freed event";
    EXPECT_EQ(m_Game.Events().BadFireCount(), 1);

    // Refused creations are recorded as well, with the arguments they came with, so one event made
    // out of two attempts leaves two entries.
    const auto& creations = m_Game.Events().Creations();
    ASSERT_EQ(creations.size(), 2u);
    EXPECT_FALSE(creations[0].created);
    EXPECT_FALSE(creations[0].force);
    EXPECT_FALSE(creations[0].serialAsked);
    EXPECT_TRUE(creations[1].created);
    EXPECT_TRUE(creations[1].serialAsked);
    EXPECT_THAT(m_Game.Events().Fired(), ElementsAre("cellwright_fully_hidden"));
}

TEST_F(HostGameTest, FramesAdvanceTheRuntimeClockToo)
{
    // The runtime's clock starts at 100 while the game's own time starts at 0, so the two sums
    // below can't be mistaken for each other.
    keeltest::UseManualClock(100.0);
    m_Game.Frame().NextFrame(0.1f);
    m_Game.Frame().NextFrame(0.25f);
    // Two steps of 0.1 and 0.25 make the game's time 0.35 and the runtime's 100.35, while
    // FrameTime holds the last step alone.
    EXPECT_EQ(g_pHostFrameGlobals->FrameCount(), 2);
    EXPECT_FLOAT_EQ(g_pHostFrameGlobals->FrameTime(), 0.25f);
    EXPECT_NEAR(g_pHostFrameGlobals->CurrentTime(), 0.35, 1e-6);
    EXPECT_NEAR(Plat_FloatTime(), 100.35, 1e-6);
    // The test puts the real clock back itself. The checks above are EXPECTs, which don't end the
    // test, so this line is reached even when one fails.
    keeltest::UseRealClock();
}

TEST_F(HostGameTest, TheGamesVariablesAreThereWithTheirDefaults)
{
    for (const auto& variable : standin::ConsoleVars::HostVariableNames())
    {
        ConVarRef ref(variable.name);
        EXPECT_TRUE(ref.IsBound()) << variable.name;
        EXPECT_STREQ(ref.GetString(), variable.defaultValue) << variable.name;
    }
    // A reference that finds no variable logs this text, so a count of 0 confirms that the whole
    // loop bound.
    EXPECT_EQ(LogCountContaining("doesn't point to an existing ConVar"), 0u);
    // The loop compares the game with its own table and would accept whatever defaults that holds.
    // These lines pin three of them to literal values.
    EXPECT_EQ(ConVarRef("developer").GetInt(), 0);
    EXPECT_EQ(ConVarRef("mat_queue_mode").GetInt(), -1);
    EXPECT_EQ(ConVarRef("cellwright_play_sounds").GetInt(), 1);
}

TEST_F(HostGameTest, AReferenceBoundOnceOutlivesItsGameAndSeesTheNextOnesDefaults)
{
    // Being static, the reference outlives the games bound in this test and is looked up by name
    // once, on the first pass.
    static ConVarRef developer("developer");
    developer.SetValue(2);
    EXPECT_EQ(ConVarRef("developer").GetInt(), 2);
    EXPECT_EQ(m_Game.Vars().ChangeCallbackCount(), 1) << "the bound registry hears of a change";

    // The fixture's game lets go of the host pointers before the next one binds to them.
    m_Game.Unbind();
    {
        standin::HeadlessGame next;
        next.Bind();
        // Games share the variable object itself, which is why a reference held from the last game
        // still points at the right one. Its value goes from 2 back to 0.
        EXPECT_EQ(developer.Variable(), next.Vars().FindVar("developer")) << "the same variable";
        EXPECT_EQ(developer.GetInt(), 0) << "back at its default in a new game";
        EXPECT_EQ(next.Vars().ChangeCallbackCount(), 0) << "the reset is no change anyone hears of";
    }
    // Binds the fixture's game again, the state SetUp left it in.
    m_Game.Bind();
}

TEST_F(HostGameTest, TestsCanShadowOrHideAGameVariable)
{
    ConVar& own = m_Game.Vars().AddVar("developer", "1");
    EXPECT_EQ(g_pHostConsoleVars->FindVar("developer"), &own) << "a test's own variable comes first";
    // RemoveVar takes away the test's own variable where there is one, which uncovers the game's.
    // Without one, as for mat_queue_mode below, it hides the game's.
    m_Game.Vars().RemoveVar("developer");
    EXPECT_NE(g_pHostConsoleVars->FindVar("developer"), nullptr) << "the game's shows again";

    m_Game.Vars().RemoveVar("mat_queue_mode");
    ConVarRef missing("mat_queue_mode");
    EXPECT_FALSE(missing.IsBound());
    // An unbound reference reads as 0 and not as the variable's default, which is -1 here.
    EXPECT_EQ(missing.GetInt(), 0);
    EXPECT_EQ(LogCountContaining("ConVarRef mat_queue_mode doesn't point to an existing ConVar"), 1u);

    standin::HeadlessGame other;
    EXPECT_NE(other.Vars().FindVar("mat_queue_mode"), nullptr) << "hidden in one registry only";
}

TEST_F(HostGameTest, ThePanelRecordsCursorsAndSounds)
{
    IHostPanel& panel = m_Game.Panel();
    panel.SetCursor(2);
    panel.PlaySound("JqEditor.OnEditorStartup");
    panel.PlaySound("JqEditor.OnEditorExit");
    EXPECT_THAT(m_Game.Panel().Cursors(), ElementsAre(2));
    EXPECT_THAT(m_Game.Panel().Sounds(), ElementsAre("JqEditor.OnEditorStartup", "JqEditor.OnEditorExit"));
}

// A plain TEST without the fixture, so that it can bind and unbind by hand and look at the
// pointers after each step.
TEST(HostGameBindTest, BindsTheProcessAndEventInterfaces)
{
    standin::HeadlessGame game;
    game.Bind();
    EXPECT_EQ(g_pHostProcesses, &game.ProcessUtilities());
    EXPECT_EQ(g_pHostGameEvents, &game.Events());
    EXPECT_EQ(g_pHostFrameGlobals, &game.Frame());
    EXPECT_EQ(g_pHostModelInfo, &game.ModelInformation());
    game.Unbind();
    EXPECT_EQ(g_pHostProcesses, nullptr);
    EXPECT_EQ(g_pHostModelInfo, nullptr);
    EXPECT_EQ(g_pHostGameEvents, nullptr);
}

TEST_F(HostGameTest, ModelsAreFoundByNameWithTheirCacheHandleAndCacheData)
{
    const HostModel* crate = m_Game.ModelInformation().AddModel("models/crate.mdl", 7);
    // Data is filed under the cache handle, not the name: 7 is the handle given to the crate above
    // and 3 the value stored for it.
    m_Game.Models().SetModelData(7, 3);
    EXPECT_EQ(g_pHostModelInfo->FindOrLoadModel("models/crate.mdl"), crate);
    EXPECT_EQ(g_pHostModelInfo->FindOrLoadModel("models/none.mdl"), nullptr);
    EXPECT_EQ(g_pHostModelInfo->GetCacheHandle(crate), 7);
    EXPECT_EQ(g_pHostModelInfo->GetCacheHandle(nullptr), standin::ModelInfo::kNoCacheHandle);
    // The log keeps lookups that failed too, and writes a null model as (none).
    EXPECT_THAT(m_Game.ModelInformation().Calls(),
                ElementsAre("FindOrLoadModel models/crate.mdl", "FindOrLoadModel models/none.mdl",
                            "GetCacheHandle models/crate.mdl", "GetCacheHandle (none)"));

    const void* data = g_pHostModelCache->ModelData(7);
    ASSERT_NE(data, nullptr);
    // The data begins with the stored number as a 32-bit integer. Handle 8 has no data and gives
    // null.
    EXPECT_EQ(*static_cast<const int32_t*>(data), 3);
    EXPECT_EQ(g_pHostModelCache->ModelData(8), nullptr);
}

TEST_F(HostGameTest, TheModelCacheCountsItsDrawLocks)
{
    g_pHostModelCache->BeginLock();
    g_pHostModelCache->BeginLock();
    g_pHostModelCache->EndLock();
    EXPECT_EQ(m_Game.Models().LockDepth(), 1);
    g_pHostModelCache->EndLock();
    // Two locks and three unlocks: the depth goes 1, 2, 1, 0 and stays at 0, and the unlock left
    // over is counted instead of making the depth negative.
    g_pHostModelCache->EndLock();
    EXPECT_EQ(m_Game.Models().LockDepth(), 0);
    EXPECT_EQ(m_Game.Models().UnbalancedUnlocks(), 1);
}

}  // namespace
