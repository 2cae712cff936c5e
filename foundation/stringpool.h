// String stores in which every distinct string is kept once: an interned
// set handing out shared pointers, a reference-counted pool handing out
// 16-bit handles (with a binary image of its whole state), and a table of
// file paths split into directory and file name on such a pool.
#pragma once

#include "foundation/utldynarray.h"
#include "foundation/utlrbtree.h"
#include "keel/threadtools.h"

class CUtlBuffer;

// Interned strings ordered in a tree; the set owns its copies.
class CUtlSortedStringSet
{
public:
    explicit CUtlSortedStringSet(bool caseSensitive);
    ~CUtlSortedStringSet();
    CUtlSortedStringSet(const CUtlSortedStringSet&) = delete;
    CUtlSortedStringSet& operator=(const CUtlSortedStringSet&) = delete;

    // The stored equal string, or null (also for a null text).
    const char* Lookup(const char* text) const;
    // The stored equal string, or a new copy of text; null for a null text.
    const char* Intern(const char* text);
    int Count() const { return m_Tree.Count(); }
    // Frees every stored string and empties the set.
    void ReleaseStrings();

private:
    CUtlRBTree<char*> m_Tree;
};

// Reference-counted strings in hash buckets. Handle 0 means none; a string
// referenced 255 times becomes permanent. Holds at most 65535 strings.
class CCountedStringPool
{
public:
    explicit CCountedStringPool(bool caseSensitive);
    virtual ~CCountedStringPool();
    CCountedStringPool(const CCountedStringPool&) = delete;
    CCountedStringPool& operator=(const CCountedStringPool&) = delete;

    // The handle of an equal text, or 0 (also for null).
    unsigned short LookupHandle(const char* text) const;
    const char* LookupText(const char* text) const { return TextOf(LookupHandle(text)); }
    // Adds a reference to text, storing it when new; 0 for null or a full pool.
    unsigned short AddReference(const char* text);
    const char* AddReferenceText(const char* text) { return TextOf(AddReference(text)); }
    // Drops a reference; the last one frees the string and its handle.
    void ReleaseReference(const char* text);
    // Null for 0, unknown and free handles.
    const char* TextOf(unsigned short handle) const;
    void Clear();
    void PrintAll() const;

    // The binary "CSP1" image of the whole pool. Writing refuses texts of
    // 1024 characters or more; reading validates everything it reads and
    // leaves the pool as it was when the image is refused.
    bool WriteImage(CUtlBuffer& buffer) const;
    bool ReadImage(CUtlBuffer& buffer);

    // For inspection: entries including the reserved entry 0, and the
    // reference count of a handle.
    int EntryCount() const { return m_Elements.Count(); }
    int ReferenceCount(unsigned short handle) const;

private:
    struct StringElement_t
    {
        char* m_pString;
        unsigned short m_nNextElement;  // next in the bucket or free list; 0 ends it
        unsigned char m_nReferenceCount;
    };

    static constexpr int kBuckets = 1024;
    static constexpr unsigned char kPermanent = 255;

    int BucketOf(const char* text) const;
    bool SameText(const char* a, const char* b) const;
    unsigned short NewElement();
    // Frees the texts and empties the pool down to the reserved entry.
    void ReleaseContents();
    void ResetToEmpty(int bucketCount);
    // Reads an image into this (empty) pool; false when it is malformed.
    bool ReadImageContents(CUtlBuffer& buffer);
    // Every handle the image names lies in range, and every entry is on
    // exactly one bucket chain (in use) or on the free list (unused).
    bool HasSoundStructure() const;
    // Moves the contents of other into this pool, leaving other empty.
    void TakeContents(CCountedStringPool& other);

    CUtlDynArray<unsigned short> m_HashTable;
    CUtlDynArray<StringElement_t> m_Elements;
    unsigned short m_FreeListStart;
    bool m_bCaseSensitive;
};

// A path handle: directory handle in the low 16 bits, file-name handle in
// the high 16 bits; 0 means none.
typedef unsigned int PathHandle_t;

// File paths split into a cleaned directory part and a file name, both kept
// in a case-insensitive counted pool behind a spinning read/write lock.
class CUtlPathSymbolTable
{
public:
    CUtlPathSymbolTable();

    // 0 for null paths, unknown paths and paths of 260 bytes or more.
    PathHandle_t LookupPath(const char* path);
    PathHandle_t AddPath(const char* path);
    // out = directory + file name; false (out empty) when the handle is unknown.
    bool PathText(const PathHandle_t* handle, char* out, int outSize);
    // Takes no lock: must not run while other threads use the table.
    void Clear() { m_Strings.Clear(); }
    void PrintAll();
    bool WriteImage(CUtlBuffer& buffer);
    bool ReadImage(CUtlBuffer& buffer);

private:
    CCountedStringPool m_Strings;
    CThreadSpinRWLock m_Lock;
};
