// The laser emitter: fires a beam along its up vector. With no input it
// starts firing; its first input makes it start off. The five-position
// handle switches between the centred and the offset definition.
#pragma once

#include "cellwright/items/editoritembase.h"

class CItemLaserEmitter : public CEditorItemBase
{
public:
    CItemLaserEmitter();

    void AddInputConnection(CEditorItemConnection* connection, bool fromFile) override;
    void RemoveInputConnection(CEditorItemConnection* connection) override;
    // The beam preview up to the first obstruction: dashed while the emitter
    // starts off, half strength while it is not selected.
    void DrawSecondPass() override;
};
