// A reference to an item or a connection that stays safe after the object is
// destroyed: it then answers null. History entries hold items and connections
// this way, because an object can be destroyed while an old entry still names
// it, and another may later be allocated at the same address.
#pragma once

class CEditorItemBase;
class CEditorItemConnection;

// Shared by an object and the handles to it. It outlives the object for as
// long as a handle holds it, so that it is never reused for another object.
struct LifeRecord_t
{
    void* object;  // null once the object is destroyed
    int holders;   // the object while it lives, and each handle

    // The object's record, made on its first handle; the caller holds it.
    static LifeRecord_t* Acquire(LifeRecord_t*& record, void* object);
    // Called by the object's destructor with its record (null when no handle
    // was ever made): every handle answers null from then on.
    static void ObjectDestroyed(LifeRecord_t* record);
    static void Hold(LifeRecord_t* record);
    static void Release(LifeRecord_t* record);
};

// T has AcquireLifeRecord() and calls LifeRecord_t::ObjectDestroyed when it goes.
template <class T>
class CLifeHandle
{
public:
    CLifeHandle() = default;
    // Null for a null object.
    explicit CLifeHandle(T* object) : m_pRecord(object ? object->AcquireLifeRecord() : nullptr) {}
    CLifeHandle(const CLifeHandle& other) : m_pRecord(other.m_pRecord) { LifeRecord_t::Hold(m_pRecord); }
    CLifeHandle& operator=(const CLifeHandle& other)
    {
        LifeRecord_t::Hold(other.m_pRecord);
        LifeRecord_t::Release(m_pRecord);
        m_pRecord = other.m_pRecord;
        return *this;
    }
    ~CLifeHandle() { LifeRecord_t::Release(m_pRecord); }

    // The object, or null when there was none or it has been destroyed.
    T* Get() const { return m_pRecord ? static_cast<T*>(m_pRecord->object) : nullptr; }
    // Whether the handle was given an object, destroyed since or not.
    bool WasSet() const { return m_pRecord != nullptr; }

private:
    LifeRecord_t* m_pRecord = nullptr;
};

using CItemHandle = CLifeHandle<CEditorItemBase>;
using CConnectionHandle = CLifeHandle<CEditorItemConnection>;
