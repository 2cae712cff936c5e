// The entry object as the host drives it, started in a temporary working
// directory of its own, for the entry object's tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include "cellwright/core/hostservices.h"
#include "cellwright/host/cellwright.h"
#include "cellwright/host/editormainwindow.h"
#include "cellwright/host/puzzlemodel.h"
#include "foundation/tests/gamefolder.h"
#include "host/hostinterfaces.h"
#include "standin/keel/testcontrol.h"
#include "tests/support/editorworld.h"

// The host's object in the plug-in, started the way the game starts it, in a
// working directory of its own.
class EntryObjectTest : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        EditorWorldTest::SetUp();
        // The window reads the item definitions and builds the key bindings
        // for the process, as the plug-in does.
        SkipBalanceCheck();
        m_pTestServices = GetEditorHostServices();
        ASSERT_NE(getcwd(m_PreviousFolder, sizeof(m_PreviousFolder)), nullptr);
        ASSERT_EQ(chdir(m_Folder.Root().c_str()), 0);
        keeltest::UseManualClock(100.0);
        m_Folder.Files().AddSearchPath(m_Folder.Root() + "/quindle2", "MOD");
    }

    void TearDown() override
    {
        CCellwright& entry = Entry();
        delete entry.m_pMainWindow;
        entry.m_pMainWindow = nullptr;
        entry.m_pHostPanel = nullptr;
        entry.m_bShowing = false;
        entry.m_bInitialised = false;
        entry.m_bJustSaved = false;
        entry.m_bScreenshotPending = false;
        entry.m_bScreenshotKeepHighlights = false;
        entry.m_pfnScreenshotDone = nullptr;
        // The materials belong to this test's game, which goes with the test.
        entry.m_FreezeFrameMaterial.Release(false);
        entry.m_DepthWriteMaterial.Release(false);
        entry.m_FlashlightTexture.Release(false);
        entry.m_SecurityFlashlightTexture.Release(false);
        for (int i = 0; i < entry.m_Textures.Count(); ++i)
        {
            entry.m_Textures[i]->m_UnlitMaterial.Release(false);
            entry.m_Textures[i]->m_VertexLitMaterial.Release(false);
        }
        SetEditorHostServices(m_pTestServices);
        keeltest::UseRealClock();
        EXPECT_EQ(chdir(m_PreviousFolder), 0);
        EditorWorldTest::TearDown();
    }

    static CCellwright& Entry() { return *g_pCellwright; }
    standin::HeadlessGame& Game() { return m_Folder.Game(); }

    // The host's start: its interfaces (already in the globals) handed over
    // again through the table, then Init with its panel.
    void Start()
    {
        ICellwright& host = Entry();
        host.SetHostInterfaces(g_pHostFiles, g_pHostEngine, g_pHostMaterials, g_pHostFrameGlobals,
                               g_pHostModelCache, g_pHostModelInfo, g_pHostModelRender, g_pHostStudioRender,
                               g_pHostSurface, g_pHostInput, g_pHostLocalize, g_pHostProcesses, g_pHostConsoleVars,
                               g_pHostGameEvents);
        host.Init(&Game().Panel());
    }

    GameFolder m_Folder;
    char m_PreviousFolder[1024] = {};
    IEditorHostServices* m_pTestServices = nullptr;
};
