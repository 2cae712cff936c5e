// Shared fixture of the tests that play a chamber as a player does, with the
// host's mouse and keys and the items' own menus: the shipped item
// definitions, the viewport's menus opening without their animation, a
// folder of its own for what the test saves, and an empty chamber of the
// given size with no history to start from.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editorvector.h"
#include "cellwright/core/hostservices.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/host/tests/inputtestutil.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/tests/uitestworld.h"
#include "cellwright/viewport/editorviewport.h"
#include "standin/keel/testcontrol.h"
#include "tests/support/editorworld.h"

// The host's codes of the keys these tests press.
constexpr int kHostShift = 79;
constexpr int kHostControl = 83;
constexpr int kHostEnter = 64;
constexpr int kHostMinus = 62;
constexpr int kHostEscape = 70;
constexpr int kHostDelete = 73;
constexpr int Letter(char c) { return 11 + (c - 'A'); }

class PlayedChamberTest : public ChamberInputTest
{
protected:
    explicit PlayedChamberTest(const IntVector3D& chamberSize) : m_ChamberSize(chamberSize) {}

    void SetUp() override
    {
        ChamberInputTest::SetUp();
        char folder[] = "/tmp/cw_played_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
        m_Game.Files().AddSearchPath(m_Folder, "MOD");
        ReadProjectDefinitions(g_EditorItemFactory);
        g_EditorItemFactory.InitEditorSounds();
        editorworld::SetUIAnimationsEnabled(false);
        CEditorUIManager& menus = GetEditorViewport()->GetUIManager();
        g_pEditorUIManager = &menus;
        uitest::GiveFontHandles(menus);
        g_flEditorTime = 0.0;
        menus.Init(1024, 768);
        StartOver();
    }

    void TearDown() override
    {
        StartOver();
        const std::string command = "rm -rf '" + m_Folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
        g_pEditorUIManager = nullptr;
        g_flEditorTime = 0.0;
        ChamberInputTest::TearDown();
    }

    // An empty chamber, nothing in hand, no history.
    virtual void StartOver()
    {
        GetEditorViewport()->CancelAll();
        g_InteractionState = INTERACTION_IDLE;
        g_EditorItemFactory.Clear();
        EditorActions().Clear();
        editorworld::ResetChamber(m_ChamberSize);
        editorworld::SetPickedHits({});
        EditorActions().FlushBatches();
        keeltest::ClearLog();
    }

    const IntVector3D m_ChamberSize;
    // Where the test's saves go, searched as the game's own folder.
    std::string m_Folder;
};
