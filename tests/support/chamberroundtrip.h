// A test fixture that writes the chamber to a file in a game folder on the
// "MOD" search path, clears every item and reads the file back, for tests
// of what an item class keeps through a chamber file.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritemfactory.h"
#include "foundation/tests/gamefolder.h"

// Base: the item class's own test fixture.
template <class Base>
class ChamberRoundTripTest : public Base
{
protected:
    void SetUp() override
    {
        m_Folder.Files().AddSearchPath(m_Folder.Root(), "MOD");
        Base::SetUp();
    }

    // Writes the chamber, clears every item and reads the file back.
    void RoundTrip()
    {
        const std::string path = m_Folder.Root() + "/roundtrip.jqc";
        ASSERT_TRUE(g_VoxelTestChamber.WriteFile(CUtlText(path.c_str())));
        g_EditorItemFactory.Clear();
        ASSERT_TRUE(g_VoxelTestChamber.ReadFile(CUtlText(path.c_str())));
    }

    GameFolder m_Folder;
};
