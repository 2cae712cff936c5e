// A link from a sending item to a receiving item, with its connection type
// (0 standard .. 8 tractor-beam polarity). Owned by the item manager.
#pragma once

#include "cellwright/core/editorvector.h"
#include "cellwright/core/linkseam.h"

class CEditorItemBase;

class CEditorItemConnection
{
public:
    CEditorItemBase* GetSender() const { return m_pSender; }
    void SetSender(CEditorItemBase* item) { m_pSender = item; }
    CEditorItemBase* GetReceiver() const { return m_pReceiver; }
    void SetReceiver(CEditorItemBase* item) { m_pReceiver = item; }
    int GetType() const { return m_nType; }
    // Set while the connection sits in the item manager's removed list.
    bool IsRemoved() const { return m_bRemoved; }
    void SetRemoved(bool removed) { m_bRemoved = removed; }
    void SetType(int type) { m_nType = type; }

private:
    CEditorItemBase* m_pSender = nullptr;
    CEditorItemBase* m_pReceiver = nullptr;
    int m_nType = 0;
    bool m_bRemoved = false;
};

// A connection drawn as an antline routed along the chamber's walls.
class CEditorItemConnectionAntLine : public CEditorItemConnection
{
public:
    // Moves the route, its corners and signs and both end voxels by delta.
    void TranslateRoute(const IntVector3D& delta) CW_LINK_SEAM;
};
