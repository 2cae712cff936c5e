// Sequences of a model grouped by activity. One mapping is built per model and
// shared, with reference counts, by every CStudioHdr of that model through a
// process-wide table keyed by the model header's address.
#pragma once

#include <stdint.h>

#include "foundation/utldynarray.h"
#include "studio/studio.h"

struct ActivitySequenceEntry_t
{
    int16_t m_Sequence;
    int16_t m_Weight;  // absolute activity weight; 0 counts as 1
    uint16_t* m_pModifiers;  // symbols of the modifier names, null when there are none
    int m_ModifierCount;
};

struct ActivityRange_t
{
    int m_Activity;
    int m_FirstEntry;
    int m_EntryCount;
    int m_TotalWeight;  // sum of absolute weights; zeros count as 0
};

// Activity ranges in a fixed number of buckets, each bucket in insertion order.
class CActivityRangeHash
{
public:
    // A bucket count below 1 is taken as 1.
    explicit CActivityRangeHash(int bucketCount);
    ~CActivityRangeHash();
    CActivityRangeHash(const CActivityRangeHash&) = delete;
    CActivityRangeHash& operator=(const CActivityRangeHash&) = delete;

    int BucketCount() const { return m_BucketCount; }
    CUtlDynArray<ActivityRange_t>& Bucket(int bucket) { return m_pBuckets[bucket]; }
    const CUtlDynArray<ActivityRange_t>& Bucket(int bucket) const { return m_pBuckets[bucket]; }

    ActivityRange_t* Find(int activity);
    const ActivityRange_t* Find(int activity) const;
    ActivityRange_t* Add(const ActivityRange_t& range);
    void RemoveAll();

private:
    int BucketOf(int activity) const;

    CUtlDynArray<ActivityRange_t>* m_pBuckets;
    int m_BucketCount;
    bool m_bPowerOfTwo;
    unsigned m_Mask;
};

class CStudioHdr::CActivityToSequenceMapping
{
public:
    enum { BUCKET_COUNT = 8 };

    CActivityToSequenceMapping();
    ~CActivityToSequenceMapping();
    CActivityToSequenceMapping(const CActivityToSequenceMapping&) = delete;
    CActivityToSequenceMapping& operator=(const CActivityToSequenceMapping&) = delete;

    // The model's shared mapping with one more reference; the empty mapping for
    // a model with fewer than two sequences or without its include index.
    static CActivityToSequenceMapping* FindMapping(CStudioHdr* header);
    // Drops one reference; null and the empty mapping are ignored.
    static void ReleaseMapping(CActivityToSequenceMapping* mapping);
    // Warns about every mapping still referenced, frees the others and empties
    // the table.
    static void ReportLeakedMappings();
    // References held on the model's mapping; -1 when the table has none.
    static int ReferenceCount(const StudioModelHeader* model);
    static const CActivityToSequenceMapping* EmptyMapping();

    void Initialize(CStudioHdr* header);
    void Rebuild(CStudioHdr* header);

    // First entry of the activity with its count and total weight; null (outs
    // untouched) when the activity has no sequences.
    const ActivitySequenceEntry_t* ActivityEntries(int activity, int* count, int* totalWeight) const;
    int ActivitySequenceCount(int activity) const;
    bool MatchesHeader(const CStudioHdr* header) const;
    void AdoptIncludeIndex(const CStudioHdr* header);

    int EntryCount() const { return m_EntryCount; }

private:
    void FreeEntries();
    int CountActivities(CStudioHdr* header, int sequenceCount);
    void FillEntries(CStudioHdr* header, int sequenceCount);

    ActivitySequenceEntry_t* m_pEntries;
    int m_EntryCount;
    CActivityRangeHash m_ActivityHash;
    const StudioModelHeader* m_pModelHeader;
    const IncludeModelIndex* m_pIncludeIndex;
};
