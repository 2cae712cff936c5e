/*
 * Ties the emitter's start state to its inputs: the first one connected in the editor makes it
 * start off, and losing the last makes it start on.
 */
#include "cellwright/items/classes/itemlaseremitter.h"

#include "cellwright/items/base/editoritemfactory.h"
#include "cellwright/items/base/itemtables.h"

CItemLaserEmitter::CItemLaserEmitter() { m_nHandlePosition = kHandlePositionFiveCentre; }

void CItemLaserEmitter::AddInputConnection(CEditorItemConnection* connection, bool fromFile)
{
    CEditorItemBase::AddInputConnection(connection, fromFile);
    // A chamber file already holds the start state its author chose.
    if (!fromFile && GetInputCount() == 1)
        g_EditorItemFactory.SetItemProperty(this, ITEM_PROPERTY_START_ENABLED, CUtlText("0"));
}

void CItemLaserEmitter::RemoveInputConnection(CEditorItemConnection* connection)
{
    CEditorItemBase::RemoveInputConnection(connection);
    if (GetInputCount() == 0)
        g_EditorItemFactory.SetItemProperty(this, ITEM_PROPERTY_START_ENABLED, CUtlText("1"));
}
