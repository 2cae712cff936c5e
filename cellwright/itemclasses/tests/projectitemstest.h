// The fixture of item class tests over the project's own item definitions.
#pragma once

#include "cellwright/core/editorvector.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "tests/support/editorworld.h"

// An empty chamber of the given size over the project's definitions; the
// pointer is idle again after each test.
class ProjectItemsTest : public EditorWorldTest
{
protected:
    explicit ProjectItemsTest(const IntVector3D& chamberSize) : m_ChamberSize(chamberSize) {}

    void SetUp() override
    {
        EditorWorldTest::SetUp();
        editorworld::ResetChamber(m_ChamberSize);
        ReadProjectDefinitions(g_EditorItemFactory);
    }

    void TearDown() override
    {
        g_InteractionState = INTERACTION_IDLE;
        EditorWorldTest::TearDown();
    }

private:
    const IntVector3D m_ChamberSize;
};
