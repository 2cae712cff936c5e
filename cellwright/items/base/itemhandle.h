// A reference to an item that stays safe after the item is destroyed: it
// then answers null. History entries hold items this way, because an item
// can be destroyed while an old entry still names it, and another item may
// later be allocated at the same address.
#pragma once

class CEditorItemBase;

// Shared by an item and the handles to it. It outlives the item for as long
// as a handle holds it, so that it is never reused for another item.
struct ItemLifeRecord_t
{
    CEditorItemBase* item;  // null once the item is destroyed
    int holders;            // the item while it lives, and each handle
};

class CItemHandle
{
public:
    CItemHandle() = default;
    // Null for a null item.
    explicit CItemHandle(CEditorItemBase* item);
    CItemHandle(const CItemHandle& other);
    CItemHandle& operator=(const CItemHandle& other);
    ~CItemHandle();

    // The item, or null when there was none or it has been destroyed.
    CEditorItemBase* Get() const { return m_pRecord ? m_pRecord->item : nullptr; }
    // Whether the handle was given an item, destroyed since or not.
    bool WasSet() const { return m_pRecord != nullptr; }

    // Called by the item's destructor with its record (null when no handle
    // was ever made): every handle answers null from then on.
    static void ItemDestroyed(ItemLifeRecord_t* record);

private:
    static void Release(ItemLifeRecord_t* record);

    ItemLifeRecord_t* m_pRecord = nullptr;
};
