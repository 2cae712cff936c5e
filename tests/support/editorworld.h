// Small editor worlds for tests: a chamber of open and solid voxels, and
// items wired by connections. Tests reach the chamber and the items only
// through these helpers, so the same tests run whether the helpers drive the
// editor's own chamber and item manager or the doubles that stand in for
// them until those are built.
#pragma once

#include "cellwright/core/editorvector.h"
#include "tests/support/runtimefixture.h"

class CEditorItemBase;
class CEditorItemConnection;

namespace editorworld {

// An empty chamber of that size: every voxel inside is open, and every voxel
// outside counts as solid.
void ResetChamber(const IntVector3D& size);
void SetSolid(const IntVector3D& voxel, bool solid);

struct ItemSpec
{
    // Whether the item's definition can send, respectively receive, standard
    // connections.
    bool canSend = true;
    bool canReceive = true;
    // The most connections of each direction while limits apply (never more than 8).
    int connectionPoints = 8;
    IntVector3D voxel;
    IntVector3D up = IntVector3D(0, 0, 1);
};

// A live item, owned by the world until Clear.
CEditorItemBase* AddItem(const ItemSpec& spec);
// A live connection, added to the sender's outputs and the receiver's inputs.
CEditorItemConnection* Connect(CEditorItemBase* sender, CEditorItemBase* receiver, int type);
// Destroys every item and connection and resets the chamber.
void Clear();

}  // namespace editorworld

// A fixture that starts each test from an empty 8 x 6 x 4 chamber without
// items, and checks that the test leaves no memory behind.
class EditorWorldTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        editorworld::Clear();
        RuntimeTest::SetUp();
    }

    void TearDown() override
    {
        editorworld::Clear();
        RuntimeTest::TearDown();
    }
};
