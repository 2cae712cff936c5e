/*
 * Keeps one stored copy of each text and hands out a pointer or a small handle for it. The sorted
 * set returns pointers to its own copies. The counted pool returns 16-bit handles: each hash
 * bucket heads a chain of entries linked by index, and released entries are chained through the
 * same link field into a free list. The path table cleans and splits a path, keeps both parts in
 * one caseless pool and packs their two handles into one, holding its lock around each use of the
 * pool. A pool image is read into a second pool, whose contents are taken over only after its
 * chains have been checked.
 */
#include "foundation/stringpool.h"

#include <string.h>

#include "foundation/hash.h"
#include "foundation/pathtools.h"
#include "foundation/strtools.h"
#include "foundation/utlbuffer.h"
#include "keel/dbg.h"
#include "keel/memalloc.h"

// ---- CUtlSortedStringSet ---------------------------------------------------------------

namespace {

bool CaseSensitiveLess(char* const& a, char* const& b)
{
    return strcmp(a, b) < 0;
}

// Spellings that differ only in case are one key here, so a caseless set keeps whichever came
// first.
bool CaselessLess(char* const& a, char* const& b)
{
    return V_CompareNoCase(a, b) < 0;
}

}  // namespace

CUtlSortedStringSet::CUtlSortedStringSet(bool caseSensitive)
    : m_Tree(32, 256, caseSensitive ? CaseSensitiveLess : CaselessLess)
{
}

CUtlSortedStringSet::~CUtlSortedStringSet()
{
    ReleaseStrings();
}

const char* CUtlSortedStringSet::Lookup(const char* text) const
{
    if (!text)
        return nullptr;
    // The tree only reads the key.
    const unsigned short node = m_Tree.FindElement(const_cast<char*>(text));
    return node == m_Tree.InvalidIndex() ? nullptr : m_Tree[node];
}

// Equal texts get the same pointer back, so results of one set can be compared by address. The
// caller's text is copied and need not outlive the call.
const char* CUtlSortedStringSet::Intern(const char* text)
{
    if (!text)
        return nullptr;
    if (const char* stored = Lookup(text))
        return stored;
    const size_t bytes = strlen(text) + 1;
    char* copy = static_cast<char*>(g_pMemAlloc->Alloc(bytes));
    memcpy(copy, text, bytes);
    m_Tree.InsertElement(copy);
    return copy;
}

// The tree holds bare pointers, so the copies are freed one by one before ClearAll forgets them.
// Every pointer Intern returned is dead afterwards.
void CUtlSortedStringSet::ReleaseStrings()
{
    for (unsigned short i = m_Tree.FirstInorder(); i != m_Tree.InvalidIndex(); i = m_Tree.Successor(i))
        g_pMemAlloc->Free(m_Tree[i]);
    m_Tree.ClearAll();
}

// ---- CCountedStringPool ------------------------------------------------------------------

namespace {

constexpr int kImageMagic = 0x31505343;  // "CSP1" in little-endian byte order
// Image texts are read through a buffer of this many bytes, terminator included.
constexpr int kMaxImageText = 1024;
// Handles are 16-bit and 0 is reserved: entries 0 to 65535.
constexpr int kMaxEntries = 0x10000;
// A bucket hash is 16-bit: more buckets than this would never be used.
constexpr int kMaxBuckets = 0x10000;

// Images are binary: a text buffer is refused with a warning.
bool IsBinaryImageBuffer(const CUtlBuffer& buffer)
{
    if (!buffer.IsText())
        return true;
    Warning("CCountedStringPool: string pool images are binary only\n");
    return false;
}

}  // namespace

CCountedStringPool::CCountedStringPool(bool caseSensitive) : m_FreeListStart(0), m_bCaseSensitive(caseSensitive)
{
    ResetToEmpty(kBuckets);
}

CCountedStringPool::~CCountedStringPool()
{
    ReleaseContents();
}

// The hash must ignore case exactly when SameText does, or equal texts would land in different
// buckets and never meet. The result depends on the bucket count, so entries stay findable only
// while that count is unchanged. The unsigned modulo keeps the index from going negative.
int CCountedStringPool::BucketOf(const char* text) const
{
    const unsigned int hash = m_bCaseSensitive ? PermutationHashText(text) : PermutationHashTextCaseless(text);
    return int(hash % unsigned(m_HashTable.Count()));
}

bool CCountedStringPool::SameText(const char* a, const char* b) const
{
    return (m_bCaseSensitive ? strcmp(a, b) : V_CompareNoCase(a, b)) == 0;
}

int CCountedStringPool::ReferenceCount(unsigned short handle) const
{
    return handle < m_Elements.Count() ? m_Elements[handle].m_nReferenceCount : 0;
}

// Null for a handle past the end and for a released entry, whose text pointer is cleared. The
// pointer is the pool's own and lasts only as long as the entry does.
const char* CCountedStringPool::TextOf(unsigned short handle) const
{
    return handle < m_Elements.Count() ? m_Elements[handle].m_pString : nullptr;
}

// Takes no reference. Index 0 ends a chain, which is why it can also serve as the answer for "not
// found".
unsigned short CCountedStringPool::LookupHandle(const char* text) const
{
    if (!text)
        return 0;
    for (unsigned short i = m_HashTable[BucketOf(text)]; i; i = m_Elements[i].m_nNextElement)
    {
        // No null check is needed: ReleaseReference unlinks an entry from its bucket before it
        // drops the text.
        if (SameText(m_Elements[i].m_pString, text))
            return i;
    }
    return 0;
}

// Reuses the entry released last, else grows the array; 0 means that all 65535 usable handles are
// taken. With 3 and then 7 released, the next two calls give 7 and then 3.
unsigned short CCountedStringPool::NewElement()
{
    if (m_FreeListStart)
    {
        const unsigned short element = m_FreeListStart;
        m_FreeListStart = m_Elements[element].m_nNextElement;
        return element;
    }
    if (m_Elements.Count() >= kMaxEntries)
        return 0;
    return static_cast<unsigned short>(m_Elements.AddToTail(StringElement_t()));
}

unsigned short CCountedStringPool::AddReference(const char* text)
{
    if (!text)
        return 0;
    if (unsigned short existing = LookupHandle(text))
    {
        StringElement_t& element = m_Elements[existing];
        // A count that has climbed to kPermanent stays there: the real number of holders is no
        // longer known, so the entry can't be released by counting down.
        if (element.m_nReferenceCount != kPermanent)
            ++element.m_nReferenceCount;
        return existing;
    }
    const unsigned short handle = NewElement();
    if (!handle)
    {
        Warning("CCountedStringPool: no handle left for \"%s\"\n", text);
        return 0;
    }
    // Both references are taken after NewElement, which may grow the entry array and move it.
    unsigned short& bucket = m_HashTable[BucketOf(text)];
    StringElement_t& element = m_Elements[handle];
    element.m_pString = V_DuplicateN(text);
    element.m_nReferenceCount = 1;
    // The new entry goes in front of its chain: with 4 at the head, entry 9 gets 4 as its next and
    // the bucket then holds 9.
    element.m_nNextElement = bucket;
    bucket = handle;
    return handle;
}

void CCountedStringPool::ReleaseReference(const char* text)
{
    if (!text)
        return;
    // link points at whatever holds the current index, the bucket itself or the previous entry's
    // next field, so the first entry and later ones are unlinked by the same assignment.
    unsigned short* link = &m_HashTable[BucketOf(text)];
    for (unsigned short i = *link; i; link = &m_Elements[i].m_nNextElement, i = *link)
    {
        StringElement_t& element = m_Elements[i];
        if (!SameText(element.m_pString, text))
            continue;
        // The permanent test comes first so that such a count is never lowered. An entry that
        // passes this line has a count of exactly 0, the mark of a free entry in images and in
        // HasSoundStructure.
        if (element.m_nReferenceCount == kPermanent || --element.m_nReferenceCount > 0)
            return;
        *link = element.m_nNextElement;
        delete[] element.m_pString;
        element.m_pString = nullptr;
        // The next field now links the free list, so it may be overwritten only after the chain
        // has been closed over this entry.
        element.m_nNextElement = m_FreeListStart;
        m_FreeListStart = i;
        return;
    }
}

// Frees the texts and drops entry 0 as well, while the buckets keep their old indices. Unless the
// pool is being destroyed, ResetToEmpty or TakeContents must follow before it is used again.
void CCountedStringPool::ReleaseContents()
{
    for (int i = 0; i < m_Elements.Count(); ++i)
        delete[] m_Elements[i].m_pString;
    m_Elements.RemoveAll();
}

// Forgets the entries without freeing their texts, so the caller must have released them or handed
// them on.
void CCountedStringPool::ResetToEmpty(int bucketCount)
{
    m_HashTable.RemoveAll();
    m_HashTable.SetCount(bucketCount);
    m_Elements.RemoveAll();
    // Entry 0 is only a placeholder: it makes real handles start at 1 and leaves 0 free to mean
    // "none".
    m_Elements.AddToTail(StringElement_t());
    m_FreeListStart = 0;
}

// Keeps the number of buckets but makes all handles given out so far meaningless.
void CCountedStringPool::Clear()
{
    ReleaseContents();
    ResetToEmpty(m_HashTable.Count());
}

void CCountedStringPool::PrintAll() const
{
    for (int i = 0; i < m_Elements.Count(); ++i)
    {
        const StringElement_t& element = m_Elements[i];
        Msg("String %d: ref:%d %s\n", i, element.m_nReferenceCount,
            element.m_pString ? element.m_pString : "EMPTY - ok for slot zero only!");
    }
    Msg("\n%d total counted strings.", m_Elements.Count());
}

// Free entries are written too, because handles are positions in the array and must mean the same
// after reading. An empty pool writes nothing and still succeeds.
bool CCountedStringPool::WriteImage(CUtlBuffer& buffer) const
{
    if (!IsBinaryImageBuffer(buffer))
        return false;
    if (m_Elements.Count() < 2)
        return true;
    // Refused before anything is written, so no partial image is left behind.
    for (int i = 1; i < m_Elements.Count(); ++i)
    {
        // The reader's limit counts the terminator: 1023 characters make 1024 bytes and pass, 1024
        // characters are refused.
        if (V_SafeLength(m_Elements[i].m_pString) >= kMaxImageText)
            return false;
    }
    buffer.PutInt(kImageMagic);
    buffer.PutUnsignedShort(m_FreeListStart);
    buffer.PutInt(m_HashTable.Count());
    for (int i = 0; i < m_HashTable.Count(); ++i)
        buffer.PutUnsignedShort(m_HashTable[i]);
    // The count includes entry 0, which is not itself written: a count of 3 is followed by entries
    // 1 and 2, and the reader's loop starts at 1 to match.
    buffer.PutInt(m_Elements.Count());
    for (int i = 1; i < m_Elements.Count(); ++i)
    {
        const StringElement_t& element = m_Elements[i];
        buffer.PutUnsignedShort(element.m_nNextElement);
        buffer.PutUnsignedChar(element.m_nReferenceCount);
        buffer.WriteText(element.m_pString ? element.m_pString : "");
    }
    return buffer.IsValid();
}

namespace {

// A NUL-terminated image text of fewer than kMaxImageText characters, in a
// new[] block; null when the text is longer or runs off the end.
char* ReadImageText(CUtlBuffer& buffer)
{
    const int bytes = buffer.PeekTextLength();
    if (bytes < 1 || bytes > kMaxImageText || !buffer.CanPeek(0, bytes))
        return nullptr;
    char* text = new char[size_t(bytes)];
    buffer.ReadBytes(text, bytes);
    text[bytes - 1] = '\0';
    return text;
}

}  // namespace

// Must read the fields in the order WriteImage puts them. A false return can leave this pool half
// filled, so it is called on a staging pool whose destructor frees what was read.
bool CCountedStringPool::ReadImageContents(CUtlBuffer& buffer)
{
    const unsigned short freeListStart = buffer.GetUnsignedShort();
    const int bucketCount = buffer.GetInt();
    // The count is checked before it sizes the table, so a damaged number can't ask for a huge or
    // negative allocation.
    if (!buffer.IsValid() || bucketCount < 1 || bucketCount > kMaxBuckets)
        return false;
    ResetToEmpty(bucketCount);
    for (int i = 0; i < bucketCount; ++i)
        m_HashTable[i] = buffer.GetUnsignedShort();
    const int entryCount = buffer.GetInt();
    if (!buffer.IsValid() || entryCount < 1 || entryCount > kMaxEntries)
        return false;
    for (int i = 1; i < entryCount; ++i)
    {
        StringElement_t element = StringElement_t();
        element.m_nNextElement = buffer.GetUnsignedShort();
        element.m_nReferenceCount = buffer.GetUnsignedChar();
        char* text = ReadImageText(buffer);
        if (!buffer.IsValid() || !text)
        {
            delete[] text;
            return false;
        }
        // A free entry keeps no text.
        if (element.m_nReferenceCount)
            element.m_pString = text;
        else
            delete[] text;
        m_Elements.AddToTail(element);
    }
    // Set only now because ResetToEmpty cleared it above.
    m_FreeListStart = freeListStart;
    return HasSoundStructure();
}

// Every entry but 0 must lie on exactly one chain: a bucket's when its count is above 0, the free
// list when it is 0. Lookups and releases follow the links unchecked, so a bad index or a loop has
// to be caught here.
bool CCountedStringPool::HasSoundStructure() const
{
    const int count = m_Elements.Count();
    CUtlDynArray<unsigned char> reached;
    reached.SetCount(count);
    // Walks one chain, marking its entries; a repeated entry would be a cycle
    // or two chains sharing a tail.
    auto walk = [&](unsigned short head, bool inUse) {
        for (unsigned short i = head; i; i = m_Elements[i].m_nNextElement)
        {
            // The range test must come first, as the other two index with i. For a chain 1, 2, 1
            // the second visit to 1 finds it marked and ends the walk.
            if (i >= count || reached[i] || (m_Elements[i].m_nReferenceCount > 0) != inUse)
                return false;
            reached[i] = 1;
        }
        return true;
    };
    for (int bucket = 0; bucket < m_HashTable.Count(); ++bucket)
    {
        if (!walk(m_HashTable[bucket], true))
            return false;
    }
    if (!walk(m_FreeListStart, false))
        return false;
    // An entry on no chain could be neither found nor reused.
    for (int i = 1; i < count; ++i)
    {
        if (!reached[i])
            return false;
    }
    return true;
}

// Moves the entries as raw bytes, text pointers included. This pool's own texts must have been
// released already, since RemoveAll here only forgets them.
void CCountedStringPool::TakeContents(CCountedStringPool& other)
{
    m_HashTable.RemoveAll();
    m_HashTable.SetCount(other.m_HashTable.Count());
    memcpy(m_HashTable.Base(), other.m_HashTable.Base(), sizeof(unsigned short) * size_t(m_HashTable.Count()));
    m_Elements.RemoveAll();
    m_Elements.SetCount(other.m_Elements.Count());
    memcpy(static_cast<void*>(m_Elements.Base()), other.m_Elements.Base(),
           sizeof(StringElement_t) * size_t(m_Elements.Count()));
    m_FreeListStart = other.m_FreeListStart;
    // The texts belong to this pool now: other forgets them without freeing.
    other.ResetToEmpty(other.m_HashTable.Count());
}

bool CCountedStringPool::ReadImage(CUtlBuffer& buffer)
{
    if (!IsBinaryImageBuffer(buffer))
        return false;
    const int magic = buffer.GetInt();
    if (!buffer.IsValid() || magic != kImageMagic)
        return false;
    // Read aside, so that a damaged image leaves this pool as it was.
    CCountedStringPool staged(m_bCaseSensitive);
    if (!staged.ReadImageContents(buffer))
    {
        Warning("CCountedStringPool: the string pool image is damaged\n");
        return false;
    }
    // A pool with only entry 0 writes no image at all, which no read accepts:
    // an image of no entries is refused too, so that every image read writes
    // back to one that reads.
    if (staged.EntryCount() < 2)
    {
        Warning("CCountedStringPool: the string pool image holds no entries\n");
        return false;
    }
    // Nothing can fail from here on, so the old texts are given up only once the replacement is
    // complete. Handles from before now refer to the image's entries.
    ReleaseContents();
    TakeContents(staged);
    return true;
}

// ---- CUtlPathSymbolTable -------------------------------------------------------------------

namespace {

struct PathParts
{
    char directory[kPathBufferSize];
    char file[kPathBufferSize];
};

// Cleans the path and splits it after its directory part; false when it does
// not fit the 260-byte path buffer.
bool SplitPath(const char* path, PathParts* parts)
{
    // Measured before cleaning, so a path of 260 or more characters is refused even if its cleaned
    // form would fit.
    if (V_SafeLength(path) >= kPathBufferSize)
        return false;
    char cleaned[kPathBufferSize];
    V_CopyBounded(cleaned, path, kPathBufferSize);
    V_RemoveDotSlashes(cleaned, '/');
    V_DirectoryPart(cleaned, parts->directory, kPathBufferSize);
    // The file part starts where the directory part ends, so joining the two restores the cleaned
    // path. "a\\.\\b//c.txt" becomes "a/b/c.txt" and splits into "a/b/" and "c.txt".
    V_CopyBounded(parts->file, cleaned + V_SafeLength(parts->directory), kPathBufferSize);
    return true;
}

// The directory sits in the low 16 bits and the file in the high 16: directory 3 and file 5 give
// 0x00050003. If either handle is 0 the whole is 0, so half a path never looks like a valid
// handle.
PathHandle_t MakePathHandle(unsigned short directory, unsigned short file)
{
    return directory && file ? PathHandle_t(directory) | (PathHandle_t(file) << 16) : 0;
}

// Holds the table's lock for reading or for writing while in scope.
template <void (CThreadSpinRWLock::*Acquire)(), void (CThreadSpinRWLock::*Release)()>
class SpinLockScope
{
public:
    // The lock is held from construction to destruction, so every early return releases it.
    explicit SpinLockScope(CThreadSpinRWLock& lock) : m_Lock(lock) { (m_Lock.*Acquire)(); }
    ~SpinLockScope() { (m_Lock.*Release)(); }
    SpinLockScope(const SpinLockScope&) = delete;
    SpinLockScope& operator=(const SpinLockScope&) = delete;

private:
    CThreadSpinRWLock& m_Lock;
};

using ReadLockScope = SpinLockScope<&CThreadSpinRWLock::LockForRead, &CThreadSpinRWLock::UnlockRead>;
using WriteLockScope = SpinLockScope<&CThreadSpinRWLock::LockForWrite, &CThreadSpinRWLock::UnlockWrite>;

}  // namespace

// Paths are compared without regard to letter case, so the pool hashes
// without it as well.
CUtlPathSymbolTable::CUtlPathSymbolTable() : m_Strings(false) {}

// The split works on local buffers and needs no lock. The two parts are looked up separately, so a
// directory and a file that came in with different paths also give a handle together.
PathHandle_t CUtlPathSymbolTable::LookupPath(const char* path)
{
    PathParts parts;
    if (!path || !SplitPath(path, &parts))
        return 0;
    ReadLockScope lock(m_Lock);
    return MakePathHandle(m_Strings.LookupHandle(parts.directory), m_Strings.LookupHandle(parts.file));
}

PathHandle_t CUtlPathSymbolTable::AddPath(const char* path)
{
    if (!path)
        return 0;
    // The common case of a known path needs only the read lock, which LookupPath has released
    // again before the write lock is taken below. A known path gains no further reference.
    if (PathHandle_t existing = LookupPath(path))
        return existing;
    PathParts parts;
    if (!SplitPath(path, &parts))
    {
        Warning("CUtlPathSymbolTable: path of %d characters is too long: %.64s...\n", V_SafeLength(path), path);
        return 0;
    }
    WriteLockScope lock(m_Lock);
    // Another thread may have added it between the two locks.
    const PathHandle_t added =
        MakePathHandle(m_Strings.LookupHandle(parts.directory), m_Strings.LookupHandle(parts.file));
    if (added)
        return added;
    const unsigned short directory = m_Strings.AddReference(parts.directory);
    const unsigned short file = m_Strings.AddReference(parts.file);
    return MakePathHandle(directory, file);
}

// out is emptied before the handle is examined, so a failed lookup leaves an empty text there.
// When the text is merely too long, out holds the cut path and the result is false.
bool CUtlPathSymbolTable::PathText(const PathHandle_t* handle, char* out, int outSize)
{
    if (!out || outSize < 1)
        return false;
    out[0] = '\0';
    if (!handle)
        return false;
    ReadLockScope lock(m_Lock);
    const char* directory = m_Strings.TextOf(static_cast<unsigned short>(*handle & 0xFFFF));
    const char* file = m_Strings.TextOf(static_cast<unsigned short>(*handle >> 16));
    if (!directory || !file)
        return false;
    V_CopyBounded(out, directory, outSize);
    // The sum must stay below outSize to leave room for the terminator: "a/" and "b" need 4 bytes.
    V_AppendBounded(out, file, outSize);
    // A cut path would name another file.
    return V_SafeLength(directory) + V_SafeLength(file) < outSize;
}

void CUtlPathSymbolTable::PrintAll()
{
    ReadLockScope lock(m_Lock);
    m_Strings.PrintAll();
}

bool CUtlPathSymbolTable::WriteImage(CUtlBuffer& buffer)
{
    ReadLockScope lock(m_Lock);
    return m_Strings.WriteImage(buffer);
}

// Takes the write lock because a good image replaces the whole pool; path handles given out
// earlier then no longer stand for their old paths.
bool CUtlPathSymbolTable::ReadImage(CUtlBuffer& buffer)
{
    WriteLockScope lock(m_Lock);
    return m_Strings.ReadImage(buffer);
}
