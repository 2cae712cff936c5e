// The item manager: one global object that owns every placed item and
// connection.
#pragma once

#include "cellwright/core/linkseam.h"

class CEditorItemBase;
class CEditorItemConnection;

class CEditorItemFactory
{
public:
    // The first live connection with exactly that sender and receiver, or null.
    CEditorItemConnection* FindConnection(const CEditorItemBase* sender,
                                          const CEditorItemBase* receiver) const CW_LINK_SEAM;
};

extern CEditorItemFactory g_EditorItemFactory CW_LINK_SEAM;
