// Memory that a map export keeps for the next one. The budget bar's counting
// pass exports the whole chamber on every tick; lists that one export empties
// and the next refills, instead of freeing and growing them again, let that
// pass run without allocating once warm. Whatever is kept is given back when
// the item manager clears its items (a new chamber, a fresh start), so that
// nothing is kept for items that are gone, and at exit by its owner.
#pragma once

#include "foundation/utldynarray.h"

class CKeptExportMemory
{
public:
    CKeptExportMemory(const CKeptExportMemory&) = delete;
    CKeptExportMemory& operator=(const CKeptExportMemory&) = delete;

    // Frees what the object keeps; it may keep memory again afterwards.
    virtual void Release() = 0;

protected:
    // Joins the objects that ReleaseKeptExportMemory frees.
    CKeptExportMemory();
    // Leaves them. At exit, objects are destroyed in an order of their own,
    // and one that is gone must not be asked to free its memory again.
    virtual ~CKeptExportMemory();
};

// A list that each use empties and refills, its memory kept between uses.
template <class T>
class CKeptExportList final : public CKeptExportMemory
{
public:
    CKeptExportList() = default;
    ~CKeptExportList() override = default;

    // The list, emptied; its memory stays.
    CUtlDynArray<T>& Emptied()
    {
        m_List.RemoveAll();
        return m_List;
    }
    void Release() override { m_List.Purge(); }

private:
    CUtlDynArray<T> m_List;
};

// Frees what every live kept-memory object holds. The item manager calls it
// when it clears its items.
void ReleaseKeptExportMemory();
