/*
 * Counts the holders of a record shared by an item and its handles, so the last of them to let go
 * frees it.
 */
#include "cellwright/items/base/itemhandle.h"

#include "cellwright/items/base/editoritembase.h"

CItemHandle::CItemHandle(CEditorItemBase* item) : m_pRecord(item ? item->AcquireLifeRecord() : nullptr) {}

CItemHandle::CItemHandle(const CItemHandle& other) : m_pRecord(other.m_pRecord)
{
    if (m_pRecord)
        ++m_pRecord->holders;
}

CItemHandle& CItemHandle::operator=(const CItemHandle& other)
{
    // Counting the new record before releasing the old one keeps it alive when a handle is
    // assigned to itself.
    if (other.m_pRecord)
        ++other.m_pRecord->holders;
    Release(m_pRecord);
    m_pRecord = other.m_pRecord;
    return *this;
}

CItemHandle::~CItemHandle() { Release(m_pRecord); }

void CItemHandle::ItemDestroyed(ItemLifeRecord_t* record)
{
    if (!record)
        return;
    record->item = nullptr;
    Release(record);
}

void CItemHandle::Release(ItemLifeRecord_t* record)
{
    if (record && --record->holders == 0)
        delete record;
}
