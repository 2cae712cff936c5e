/*
 * Groups a model's sequences by activity and shares the result between all users of that model.
 * FindMapping looks the model up by header address in one locked, process-wide table and returns
 * the stored mapping with one more reference, or builds it there. Building takes two passes over
 * the sequences: the first sizes a range per activity in a small hash, the second fills one flat
 * entry array that the ranges index. Lookups then go from activity to range to a contiguous run of
 * entries. A mapping whose references drop to zero stays in the table for the next find.
 */
#include "studio/activitymapping.h"

#include <signal.h>
#include <stdint.h>
#include <string.h>

#include <new>

#include "foundation/hash.h"
#include "foundation/profilescope.h"
#include "foundation/utlrbtree.h"
#include "foundation/utlsymbol.h"
#include "keel/dbg.h"
#include "keel/memalloc.h"
#include "keel/threadtools.h"

// ---- Activity hash -------------------------------------------------------------

CActivityRangeHash::CActivityRangeHash(int bucketCount)
    : m_pBuckets(nullptr), m_BucketCount(bucketCount > 0 ? bucketCount : 1)
{
    // A power of two shares no bit with its predecessor: 8 & 7 is 0, while 6 & 5 is 4. The mask is
    // only used in the first case.
    m_bPowerOfTwo = (m_BucketCount & (m_BucketCount - 1)) == 0;
    m_Mask = unsigned(m_BucketCount - 1);
    m_pBuckets = static_cast<CUtlDynArray<ActivityRange_t>*>(
        g_pMemAlloc->Alloc(sizeof(CUtlDynArray<ActivityRange_t>) * size_t(m_BucketCount)));
    // Alloc returns raw memory, so each array is constructed in place; the destructor has to undo
    // this by hand in the same way.
    for (int bucket = 0; bucket < m_BucketCount; ++bucket)
        new (&m_pBuckets[bucket]) CUtlDynArray<ActivityRange_t>();
}

CActivityRangeHash::~CActivityRangeHash()
{
    for (int bucket = 0; bucket < m_BucketCount; ++bucket)
        m_pBuckets[bucket].~CUtlDynArray<ActivityRange_t>();
    g_pMemAlloc->Free(m_pBuckets);
}

// For a power of two the mask gives the same result as the remainder, without a division: with 8
// buckets, hash 29 gives 29 & 7 = 5, and 29 % 8 is 5 too.
int CActivityRangeHash::BucketOf(int activity) const
{
    const unsigned hash = PermutationHash32(unsigned(activity));
    return int(m_bPowerOfTwo ? hash & m_Mask : hash % unsigned(m_BucketCount));
}

// Scans one bucket from its start. The result points into the bucket's own storage, so don't keep
// it across an Add or RemoveAll.
ActivityRange_t* CActivityRangeHash::Find(int activity)
{
    CUtlDynArray<ActivityRange_t>& bucket = m_pBuckets[BucketOf(activity)];
    for (int i = 0; i < bucket.Count(); ++i)
    {
        if (bucket[i].m_Activity == activity)
            return &bucket[i];
    }
    return nullptr;
}

const ActivityRange_t* CActivityRangeHash::Find(int activity) const
{
    return const_cast<CActivityRangeHash*>(this)->Find(activity);
}

// Doesn't look for an existing range of the same activity. Callers must try Find first, since a
// second range would stay hidden behind the first. Null means the array could not take the range.
ActivityRange_t* CActivityRangeHash::Add(const ActivityRange_t& range)
{
    CUtlDynArray<ActivityRange_t>& bucket = m_pBuckets[BucketOf(range.m_Activity)];
    const int index = bucket.AddToTail(range);
    return index >= 0 ? &bucket[index] : nullptr;
}

void CActivityRangeHash::RemoveAll()
{
    for (int bucket = 0; bucket < m_BucketCount; ++bucket)
        m_pBuckets[bucket].RemoveAll();
}

// ---- Process-wide table ----------------------------------------------------------

namespace {

using Mapping = CStudioHdr::CActivityToSequenceMapping;

const char* const kBudgetGroup = "Unaccounted";

// A broken invariant the process cannot go on from: logged, shown in the
// runtime's assert dialog when it has one, and the process ends.
[[noreturn]] void FailFatalAssertion(const char* file, int line, const char* message)
{
    LoggingSystem_LogAssert("%s (%d) : %s\n", file, line, message);
    // The dialog is asked only when the runtime offers one, and only a yes raises the trap. The
    // process still ends if a debugger resumes after it.
    if (ShouldUseNewAssertDialog() && DoNewAssertDialog(file, line, message))
        raise(SIGTRAP);
    _ExitOnFatalAssert(file, line);
}
const char* const kStarLine = "****************************************************************\n";

// One table node. The address is the sort key; the checksum and name tell whether the model at
// that address is still the one that was mapped.
struct MappingTableEntry
{
    const StudioModelHeader* m_pModelHeader;
    int m_Checksum;
    char m_Name[64];
    int nRefs;
    Mapping* m_pMapping;
};

// Compares the addresses as integers because < on pointers to unrelated objects has no specified
// order in C++.
bool EntryLess(const MappingTableEntry& a, const MappingTableEntry& b)
{
    return uintptr_t(a.m_pModelHeader) < uintptr_t(b.m_pModelHeader);
}

void DestroyMapping(Mapping* mapping)
{
    if (!mapping)
        return;
    mapping->~Mapping();
    g_pMemAlloc->Free(mapping);
}

// Pairs with DestroyMapping: the block comes from the host allocator, so it must be destroyed
// explicitly and freed there, not with delete.
Mapping* CreateMapping()
{
    return new (g_pMemAlloc->Alloc(sizeof(Mapping))) Mapping();
}

// Built with the model header's unit; at unload every mapping left is freed.
struct MappingTables
{
    CUtlRBTree<MappingTableEntry> m_Maps{0, 0, EntryLess};
    CThreadFastMutex m_Lock;
    // Shared by the mappings of all models, so modifier symbols from different models come from
    // one dictionary and can be compared.
    CUtlSymbolDictionary m_ModifierSymbols{0, 16, false};
    // Stands in for models that get no mapping of their own. It is never put in the table and
    // carries no reference count.
    Mapping m_EmptyMapping;

    ~MappingTables() { DestroyAll(); }

    void DestroyAll()
    {
        for (auto i = m_Maps.FirstInorder(); i != m_Maps.InvalidIndex(); i = m_Maps.Successor(i))
            DestroyMapping(m_Maps[i].m_pMapping);
        m_Maps.ReleaseMemory();
    }
};

// Constructing this allocates the empty mapping's buckets, so g_pMemAlloc must already work during
// static initialisation, and still work when statics are destroyed.
MappingTables g_StudioHdrToActivityMaps;

// Guards the table and the reference counts in it for the length of a scope.
class TableLock
{
public:
    TableLock() { g_StudioHdrToActivityMaps.m_Lock.Lock(); }
    ~TableLock() { g_StudioHdrToActivityMaps.m_Lock.Unlock(); }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
};

// The comparison reads only the address, so the rest of the key can stay zero. The caller holds
// the table lock.
unsigned short FindEntry(const StudioModelHeader* model)
{
    MappingTableEntry key{};
    key.m_pModelHeader = model;
    return g_StudioHdrToActivityMaps.m_Maps.FindElement(key);
}

// Copies at most 63 bytes of the name and terminates it, so the copy can be compared and printed
// even if the model's name fills its field.
MappingTableEntry DescribeModel(const StudioModelHeader* model)
{
    MappingTableEntry entry{};
    entry.m_pModelHeader = model;
    entry.m_Checksum = model->m_Checksum;
    memcpy(entry.m_Name, model->m_Name, sizeof(entry.m_Name) - 1);
    entry.m_Name[sizeof(entry.m_Name) - 1] = '\0';
    return entry;
}

bool SameModel(const MappingTableEntry& a, const MappingTableEntry& b)
{
    return a.m_Checksum == b.m_Checksum && strcmp(a.m_Name, b.m_Name) == 0;
}

// Sequence numbers are stored in 16 bits; sequences past that are not mapped.
int MappableSequenceCount(CStudioHdr* header)
{
    // The cap is 32768 because numbering starts at 0: a model with 40000 sequences has 0 to 32767
    // mapped, and 32767 is the largest value an int16_t holds.
    const int count = header->VirtualModelSequenceCount();
    if (count > INT16_MAX + 1)
    {
        Warning("Model %s has %d sequences; activities of sequences from %d on are not mapped\n",
                header->Header()->DisplayName(), count, INT16_MAX + 1);
        return INT16_MAX + 1;
    }
    return count > 0 ? count : 0;
}

int64_t AbsoluteWeight(const StudioSequenceDesc& record)
{
    // Widened before the sign is changed, because the lowest 32-bit value has no positive
    // counterpart in 32 bits.
    const int64_t weight = record.m_ActivityWeight;
    return weight < 0 ? -weight : weight;
}

int SaturatedSum(int total, int64_t weight)
{
    // Adds in 64 bits and clamps: 2147483000 + 1000 gives 2147483647 instead of wrapping to a
    // negative total.
    const int64_t sum = int64_t(total) + weight;
    return sum > INT32_MAX ? INT32_MAX : int(sum);
}

const char* ModifierName(const StudioSequenceDesc& record, int modifier)
{
    // Two offsets are followed: the record's leads to a table of 32-bit values, and each of those
    // is relative to its own slot, not to the record. Modifier 2 has its slot 8 bytes into the
    // table. An offset of 0 means no name. The memcpy avoids relying on the slot's alignment.
    const uint8_t* table = reinterpret_cast<const uint8_t*>(&record) + record.m_ModifierNameOffset;
    const uint8_t* slot = table + int64_t(modifier) * int64_t(sizeof(int32_t));
    int32_t nameOffset;
    memcpy(&nameOffset, slot, sizeof(nameOffset));
    return nameOffset ? reinterpret_cast<const char*>(slot + nameOffset) : nullptr;
}

// Expects a positive modifier count, which FillEntries checks. The array belongs to the entry it
// is stored in and is freed by FreeEntries.
uint16_t* ModifierSymbols(const StudioSequenceDesc& record)
{
    const int count = record.m_ModifierCount;
    uint16_t* symbols = static_cast<uint16_t*>(g_pMemAlloc->Alloc(sizeof(uint16_t) * size_t(count)));
    for (int modifier = 0; modifier < count; ++modifier)
    {
        symbols[modifier] = uint16_t(-1);
        symbols[modifier] =
            CUtlSymbol::AddString(g_StudioHdrToActivityMaps.m_ModifierSymbols, ModifierName(record, modifier));
    }
    return symbols;
}

}  // namespace

// ---- Mapping ---------------------------------------------------------------------

CStudioHdr::CActivityToSequenceMapping::CActivityToSequenceMapping()
    : m_pEntries(nullptr), m_EntryCount(0), m_ActivityHash(BUCKET_COUNT), m_pModelHeader(nullptr),
      m_pIncludeIndex(nullptr)
{
}

CStudioHdr::CActivityToSequenceMapping::~CActivityToSequenceMapping()
{
    FreeEntries();
}

void CStudioHdr::CActivityToSequenceMapping::FreeEntries()
{
    for (int i = 0; i < m_EntryCount; ++i)
        g_pMemAlloc->Free(m_pEntries[i].m_pModifiers);
    g_pMemAlloc->Free(m_pEntries);
    // Clearing both fields lets Initialize build again, as it returns early while entries exist,
    // and keeps a later FreeEntries from freeing twice.
    m_pEntries = nullptr;
    m_EntryCount = 0;
}

const Mapping* CStudioHdr::CActivityToSequenceMapping::EmptyMapping()
{
    return &g_StudioHdrToActivityMaps.m_EmptyMapping;
}

Mapping* CStudioHdr::CActivityToSequenceMapping::FindMapping(CStudioHdr* header)
{
    CProfileScope scope("CStudioHdr::CActivityToSequenceMapping::FindMapping", kBudgetGroup, 1);
    Mapping* empty = &g_StudioHdrToActivityMaps.m_EmptyMapping;
    // The null test has to come first, as the others call into the header. The empty mapping
    // returned here is not counted, and ReleaseMapping ignores it in turn.
    if (!header || !header->IsValid() || !header->HasIncludeModelIndex() || header->VirtualModelSequenceCount() < 2)
        return empty;

    // Held until the mapping is filled, so another thread asking for the same model waits instead
    // of receiving a half-built one.
    TableLock lock;
    CUtlRBTree<MappingTableEntry>& maps = g_StudioHdrToActivityMaps.m_Maps;
    const MappingTableEntry model = DescribeModel(header->Header());
    const unsigned short found = FindEntry(model.m_pModelHeader);
    if (found != maps.InvalidIndex())
    {
        MappingTableEntry& entry = maps[found];
        if (SameModel(entry, model))
        {
            // A hit returns the mapping as it was built, even if this header has a different
            // include index; MatchesHeader detects that case.
            ++entry.nRefs;
            return entry.m_pMapping;
        }
        // Another model now lies at this address; holders of the old mapping
        // would be left pointing at freed memory.
        if (entry.nRefs != 0)
            FailFatalAssertion("public/studio", 2085, "Assertion Failed: g_StudioHdrToActivityMaps[i].nRefs == 0");
        // The tree does not remove single nodes: the node is reused in place
        // for the same key.
        DestroyMapping(entry.m_pMapping);
        entry = model;
        entry.nRefs = 1;
        entry.m_pMapping = CreateMapping();
        entry.m_pMapping->Initialize(header);
        return entry.m_pMapping;
    }

    MappingTableEntry added = model;
    added.nRefs = 1;
    added.m_pMapping = CreateMapping();
    maps.Insert(added);
    added.m_pMapping->Initialize(header);
    return added.m_pMapping;
}

void CStudioHdr::CActivityToSequenceMapping::ReleaseMapping(Mapping* mapping)
{
    if (!mapping || mapping == &g_StudioHdrToActivityMaps.m_EmptyMapping)
        return;
    CProfileScope scope("CStudioHdr::CActivityToSequenceMapping::ReleaseMapping", kBudgetGroup, 1);
    TableLock lock;
    const unsigned short found = FindEntry(mapping->m_pModelHeader);
    // ReportLeakedMappings empties the table but leaves held mappings allocated, so a release that
    // comes after it can find no node.
    if (found == g_StudioHdrToActivityMaps.m_Maps.InvalidIndex())
        return;
    MappingTableEntry& entry = g_StudioHdrToActivityMaps.m_Maps[found];
    // A release without a matching find must not make the entry look held.
    if (entry.nRefs <= 0)
    {
        Warning("Studio activity sequence mapping of %s released more often than found\n", entry.m_Name);
        return;
    }
    // Reaching zero frees nothing. The mapping goes when another model takes over its address, in
    // ReportLeakedMappings, or at unload.
    --entry.nRefs;
}

int CStudioHdr::CActivityToSequenceMapping::ReferenceCount(const StudioModelHeader* model)
{
    TableLock lock;
    const unsigned short found = FindEntry(model);
    return found == g_StudioHdrToActivityMaps.m_Maps.InvalidIndex() ? -1 : g_StudioHdrToActivityMaps.m_Maps[found].nRefs;
}

void CStudioHdr::CActivityToSequenceMapping::ReportLeakedMappings()
{
    TableLock lock;
    CUtlRBTree<MappingTableEntry>& maps = g_StudioHdrToActivityMaps.m_Maps;
    for (auto i = maps.FirstInorder(); i != maps.InvalidIndex(); i = maps.Successor(i))
    {
        const MappingTableEntry& entry = maps[i];
        if (entry.nRefs == 0)
        {
            DestroyMapping(entry.m_pMapping);
            continue;
        }
        // A mapping still referenced is reported but not freed, because its holders keep pointers
        // to it. It loses only its table node below.
        Msg("%s", kStarLine);
        Msg("%s", kStarLine);
        Msg("*************  DO NOT IGNORE ME  *******************************\n");
        Msg("%s", kStarLine);
        Msg("%s", kStarLine);
        Warning("Studio activity sequence mapping leak! (%s, %d)\n", entry.m_Name, entry.nRefs);
        for (int line = 0; line < 5; ++line)
            Msg("%s", kStarLine);
    }
    maps.ReleaseMemory();
}

void CStudioHdr::CActivityToSequenceMapping::Initialize(CStudioHdr* header)
{
    CProfileScope scope("CStudioHdr::CActivityToSequenceMapping::Initialize", kBudgetGroup, 1);
    // Set before any early return: ReleaseMapping finds the table node through this address, even
    // when no sequence has an activity and the mapping stays without entries.
    m_pModelHeader = header->Header();
    if (m_pEntries)
        return;
    m_pIncludeIndex = header->IncludeIndex();
    if (!header->HasIncludeModelIndex())
        return;
    const int sequenceCount = MappableSequenceCount(header);
    if (sequenceCount == 0)
        return;
    const int entryCount = CountActivities(header, sequenceCount);
    if (entryCount == 0)
        return;
    m_pEntries = static_cast<ActivitySequenceEntry_t*>(g_pMemAlloc->Alloc(sizeof(ActivitySequenceEntry_t) * size_t(entryCount)));
    // A slot the second pass leaves unfilled then has a null modifier pointer instead of a stray
    // one that FreeEntries would pass on.
    memset(m_pEntries, 0, sizeof(ActivitySequenceEntry_t) * size_t(entryCount));
    m_EntryCount = entryCount;
    FillEntries(header, sequenceCount);
}

// First pass: one range per activity with its count and total weight, then
// each range's first entry in bucket order. Answers the number of entries.
int CStudioHdr::CActivityToSequenceMapping::CountActivities(CStudioHdr* header, int sequenceCount)
{
    for (int sequence = 0; sequence < sequenceCount; ++sequence)
    {
        const StudioSequenceDesc* record = header->VirtualModelSequenceDesc(sequence);
        // A negative activity means the sequence belongs to none. FillEntries must skip by the
        // same test, or its entries would not fit the counts made here.
        if (!record || record->m_Activity < 0)
            continue;
        ActivityRange_t* range = m_ActivityHash.Find(record->m_Activity);
        if (range)
        {
            ++range->m_EntryCount;
            range->m_TotalWeight = SaturatedSum(range->m_TotalWeight, AbsoluteWeight(*record));
        }
        else
            m_ActivityHash.Add({record->m_Activity, 0, 1, SaturatedSum(0, AbsoluteWeight(*record))});
    }

    // Running sum over the counts. Sequences 0, 1, 2 with activities 5, 7, 5 give counts 2 and 1;
    // if 5 comes first in bucket order, its range starts at 0, that of 7 at 2, and the result is
    // 3.
    int entries = 0;
    for (int bucket = 0; bucket < m_ActivityHash.BucketCount(); ++bucket)
    {
        CUtlDynArray<ActivityRange_t>& ranges = m_ActivityHash.Bucket(bucket);
        for (int i = 0; i < ranges.Count(); ++i)
        {
            ranges[i].m_FirstEntry = entries;
            entries += ranges[i].m_EntryCount;
        }
    }
    return entries;
}

// Second pass: each range's count runs up again from 0 as its entries are
// filled, which places them in sequence order without scratch storage sized
// by the activity numbers.
void CStudioHdr::CActivityToSequenceMapping::FillEntries(CStudioHdr* header, int sequenceCount)
{
    for (int bucket = 0; bucket < m_ActivityHash.BucketCount(); ++bucket)
    {
        CUtlDynArray<ActivityRange_t>& ranges = m_ActivityHash.Bucket(bucket);
        for (int i = 0; i < ranges.Count(); ++i)
            ranges[i].m_EntryCount = 0;
    }
    for (int sequence = 0; sequence < sequenceCount; ++sequence)
    {
        const StudioSequenceDesc* record = header->VirtualModelSequenceDesc(sequence);
        if (!record || record->m_Activity < 0)
            continue;
        ActivityRange_t* range = m_ActivityHash.Find(record->m_Activity);
        if (!range || range->m_FirstEntry + range->m_EntryCount >= m_EntryCount)
            continue;  // the model data changed between the passes
        // The count so far is the offset of the next free slot. In the example of activities 5, 7,
        // 5, sequence 0 goes to slot 0, sequence 1 to slot 2 and sequence 2 to slot 1.
        ActivitySequenceEntry_t& entry = m_pEntries[range->m_FirstEntry + range->m_EntryCount];
        ++range->m_EntryCount;
        const int64_t weight = AbsoluteWeight(*record);
        entry.m_Sequence = int16_t(sequence);
        // Stored weights are limited to 1 to 32767, while the range total adds the unclamped
        // values. Weights 0 and 40000 are stored as 1 and 32767, but their total is 40000.
        entry.m_Weight = int16_t(weight == 0 ? 1 : weight > INT16_MAX ? INT16_MAX : weight);
        entry.m_ModifierCount = record->m_ModifierCount > 0 ? record->m_ModifierCount : 0;
        entry.m_pModifiers = entry.m_ModifierCount > 0 ? ModifierSymbols(*record) : nullptr;
    }
}

// The hash must be emptied as well, since CountActivities would add to the old counts. Entry
// pointers handed out earlier become invalid, for every holder of this shared mapping.
void CStudioHdr::CActivityToSequenceMapping::Rebuild(CStudioHdr* header)
{
    FreeEntries();
    m_ActivityHash.RemoveAll();
    Initialize(header);
}

const ActivitySequenceEntry_t* CStudioHdr::CActivityToSequenceMapping::ActivityEntries(int activity, int* count,
                                                                                        int* totalWeight) const
{
    const ActivityRange_t* range = m_pEntries ? m_ActivityHash.Find(activity) : nullptr;
    if (!range || range->m_EntryCount == 0)
        return nullptr;
    if (count)
        *count = range->m_EntryCount;
    if (totalWeight)
        *totalWeight = range->m_TotalWeight;
    // The activity's entries lie side by side in sequence order, so the caller may index from here
    // up to count - 1.
    return &m_pEntries[range->m_FirstEntry];
}

int CStudioHdr::CActivityToSequenceMapping::ActivitySequenceCount(int activity) const
{
    const ActivityRange_t* range = m_pEntries ? m_ActivityHash.Find(activity) : nullptr;
    return range ? range->m_EntryCount : 0;
}

bool CStudioHdr::CActivityToSequenceMapping::MatchesHeader(const CStudioHdr* header) const
{
    // The empty mapping holds nothing taken from a model, so it suits any header, null included.
    if (this == &g_StudioHdrToActivityMaps.m_EmptyMapping)
        return true;
    // Compares addresses only; the checksum and name are checked in FindMapping.
    return header && header->Header() == m_pModelHeader && header->IncludeIndex() == m_pIncludeIndex;
}

void CStudioHdr::CActivityToSequenceMapping::AdoptIncludeIndex(const CStudioHdr* header)
{
    // Changes only what MatchesHeader compares. The entries stay as they were built; Rebuild is
    // the call that renews them.
    m_pIncludeIndex = header ? header->IncludeIndex() : nullptr;
}
