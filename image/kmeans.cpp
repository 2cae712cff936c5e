/*
 * Sorts grid elements into clusters by alternating two steps over one shared cluster array.
 * KMeansClusterGrid checks the arguments, takes the first centres from grid elements, then in each
 * pass clears the sums, runs one assignment work unit over the grid and, except after the last
 * pass, moves the centres. The assignment adds each element to its cluster's sums and count and
 * UpdateCentres divides them, so the clearing must come first. BisectionOrderIndex stands apart;
 * the clustering does not call it.
 */
#include "image/kmeans.h"

#include <float.h>
#include <limits.h>

#include "image/parallel.h"
#include "keel/dbg.h"

namespace {

// Bases of the seed sequences along x, y and z.
constexpr int kSeedBaseX = 13;
// Different primes keep the three axes from repeating in step, which spreads the seeds through the
// grid.
constexpr int kSeedBaseY = 17;
constexpr int kSeedBaseZ = 23;

// Reciprocal taken for a cluster that received no element; its sums are 0,
// so its centre becomes 0.
constexpr float kEmptyClusterInverse = 8388608.0f;

Vec4 Splat(float value)
{
    return Vec4(value, value, value, value);
}

// AssignGroup reads and writes four neighbouring floats through a plain pointer, so a plane of
// another type or without a value per element must not pass.
bool IsFloatPlane(const CSOAContainer& grid, int attribute)
{
    return grid.AttributeType(attribute) == SOA_FLOAT && grid.IsPerElement(attribute) &&
           grid.AttributeData(attribute) != nullptr;
}

// The checks that keep every read and write inside the caller's arrays and
// the grid's planes.
const char* RejectionReason(const CSOAContainer& grid, const int32_t* attributes, int attributeCount,
                            const KMeansCluster_t* clusters, int clusterCount, const IKMeansMetric* metric,
                            int labelAttribute, int errorAttribute)
{
    if (clusterCount < 1 || !clusters)
        return "no clusters";
    if (!metric)
        return "no metric";
    // A cluster's centre and sums and the work unit's pointer list have MAX_SOA_FIELDS entries
    // each. An empty list may be null; the metric can then still judge by position.
    if (attributeCount < 0 || attributeCount > MAX_SOA_FIELDS || (attributeCount > 0 && !attributes))
        return "attribute list out of range";
    if (grid.NumCols() < 1 || grid.NumRows() < 1 || grid.NumSlices() < 1)
        return "empty grid";
    for (int i = 0; i < attributeCount; ++i)
    {
        if (!IsFloatPlane(grid, attributes[i]))
            return "listed attribute is not a float attribute stored per element";
    }
    if (!IsFloatPlane(grid, labelAttribute))
        return "label attribute is not a float attribute stored per element";
    if (errorAttribute != -1 && !IsFloatPlane(grid, errorAttribute))
        return "error attribute is not a float attribute stored per element";
    return nullptr;
}

// Truncated position of a sequence value along an axis of the given length.
int SeedCoordinate(HaltonSequence& sequence, int length)
{
    // Next stays below 1, so scaling by length - 1 stays inside the axis. The first x value is
    // 2/13; over 101 columns it gives 15.38, hence column 15.
    return int(sequence.Next() * float(length - 1));
}

void SeedClusters(CSOAContainer& grid, const int32_t* attributes, int attributeCount, KMeansCluster_t* clusters,
                  int clusterCount)
{
    // The sequences start afresh in every call, so grids of the same size get the same seed
    // positions. Two clusters may land on one element.
    HaltonSequence sequenceX, sequenceY, sequenceZ;
    sequenceX.Init(kSeedBaseX);
    sequenceY.Init(kSeedBaseY);
    sequenceZ.Init(kSeedBaseZ);
    for (int c = 0; c < clusterCount; ++c)
    {
        KMeansCluster_t& cluster = clusters[c];
        const int x = SeedCoordinate(sequenceX, grid.NumCols());
        const int y = SeedCoordinate(sequenceY, grid.NumRows());
        const int z = SeedCoordinate(sequenceZ, grid.NumSlices());
        cluster.seedPosition[0] = Splat(float(x));
        cluster.seedPosition[1] = Splat(float(y));
        cluster.seedPosition[2] = Splat(float(z));
        for (int i = 0; i < attributeCount; ++i)
            cluster.centre[i] = Splat(*grid.ElementPointer<float>(attributes[i], x, y, z));
    }
}

void ClearSums(KMeansCluster_t* clusters, int clusterCount)
{
    for (int c = 0; c < clusterCount; ++c)
    {
        for (float& sum : clusters[c].sums)
            sum = 0.0f;
        clusters[c].count = 0.0f;
    }
}

void UpdateCentres(const int32_t* attributes, int attributeCount, KMeansCluster_t* clusters, int clusterCount,
                   IKMeansMetric* metric, int labelAttribute, CSOAContainer& grid)
{
    for (int c = 0; c < clusterCount; ++c)
    {
        KMeansCluster_t& cluster = clusters[c];
        // The count is a sum of ones, so only an empty cluster falls below the limit. Otherwise
        // the centre is the mean: a sum of 30 over 4 elements gives 7.5.
        const float inverse = cluster.count < FLT_EPSILON ? kEmptyClusterInverse : float(1.0 / double(cluster.count));
        for (int i = 0; i < attributeCount; ++i)
            cluster.centre[i] = Splat(cluster.sums[i] * inverse);
        metric->ClusterUpdated(&cluster);
    }
    metric->PassFinished(attributes, attributeCount, clusters, clusterCount, labelAttribute, &grid);
}

void AssignItem(KMeansQuantizationWorkUnit& unit)
{
    KMeansAssignWorkUnit(&unit);
}

// Labels one group of four elements and adds them to their clusters.
void AssignGroup(const KMeansQuantizationWorkUnit& unit, const float* const* values, const Vec4* position,
                 float* labels, float* errors)
{
    // Any finite error replaces this start value. A NaN fails the comparison, so a lane that gets
    // nothing else keeps cluster 0 and FLT_MAX.
    Vec4 bestError = Splat(FLT_MAX);
    int bestCluster[4] = {0, 0, 0, 0};
    for (int c = 0; c < unit.clusterCount; ++c)
    {
        Vec4 error;
        unit.metric->ComputeErrors(values, position, &unit.clusters[c], &error);
        for (int lane = 0; lane < 4; ++lane)
        {
            // Ties go to the later cluster.
            if (error[lane] <= bestError[lane])
            {
                bestError[lane] = error[lane];
                bestCluster[lane] = c;
            }
        }
    }
    for (int lane = 0; lane < 4; ++lane)
    {
        labels[lane] = float(bestCluster[lane]);
        if (errors)
            errors[lane] = bestError[lane];
        KMeansCluster_t& cluster = unit.clusters[bestCluster[lane]];
        for (int i = 0; i < unit.attributeCount; ++i)
            cluster.sums[i] += values[i][lane];
        cluster.count += 1.0f;
    }
}

}  // namespace

void HaltonSequence::Init(int newBase)
{
    index = 1;
    base = newBase;
    baseFloat = float(newBase);
}

float HaltonSequence::Next()
{
    // Wraps instead of overflowing after 2^32 draws.
    index = int32_t(uint32_t(index) + 1u);
    // Base 1 would never shrink the remaining index, and base 0 would divide by zero.
    if (base < 2)
        return 0.0f;
    const uint32_t digitBase = uint32_t(base);
    uint32_t remaining = uint32_t(index);
    float scale = 1.0f / baseFloat;
    float result = 0.0f;
    // Mirrors the digits of the index behind the point, lowest digit first. In base 13, index 15
    // has the digits 1 and 2, which gives 2/13 + 1/169, about 0.16.
    while (remaining > 0)
    {
        result += float(remaining % digitBase) * scale;
        remaining /= digitBase;
        scale /= baseFloat;
    }
    return result;
}

// Halves the range level by level and adds the level's bit whenever the position lies in the
// second half. With count 8, position 3 is in the first half, then twice in the second, giving 2 +
// 4 = 6. A count of 5 gives the order 0, 4, 2, 1, 3.
int BisectionOrderIndex(int count, int position)
{
    int result = 0;
    int span = count;
    for (int levelBit = 1; levelBit < count; levelBit *= 2)
    {
        if (2 * int64_t(position) >= span)
        {
            result += levelBit;
            // The first half takes the extra entry of an odd span, so a span of 5 moves the
            // position down by 3.
            position -= span - span / 2;
            span /= 2;
        }
        else
        {
            span = span - span / 2;
        }
        // The next doubling would overflow; no count reaches it.
        if (levelBit > INT_MAX / 2)
            break;
    }
    return result;
}

void KMeansAssignWorkUnit(KMeansQuantizationWorkUnit* unit)
{
    CSOAContainer& grid = *unit->grid;
    const int attributeCount = unit->attributeCount;
    const float* values[MAX_SOA_FIELDS];
    for (int slice = 0; slice < grid.NumSlices(); ++slice)
    {
        for (int row = unit->firstRow; row < grid.NumRows(); ++row)
        {
            for (int column = 0; column < grid.PaddedColumns(); column += 4)
            {
                const float x = float(column);
                // Lanes are neighbours in x alone: column 8 gives 8, 9, 10 and 11, with one row
                // and slice for all four.
                const Vec4 position[3] = {Vec4(x, x + 1.0f, x + 2.0f, x + 3.0f), Splat(float(row)),
                                          Splat(float(slice))};
                for (int i = 0; i < attributeCount; ++i)
                    values[i] = grid.ElementPointer<float>(unit->attributes[i], column, row, slice);
                float* labels = grid.ElementPointer<float>(unit->labelAttribute, column, row, slice);
                float* errors = unit->errorAttribute != -1
                                    ? grid.ElementPointer<float>(unit->errorAttribute, column, row, slice)
                                    : nullptr;
                AssignGroup(*unit, values, position, labels, errors);
            }
        }
    }
}

bool KMeansClusterGrid(CSOAContainer& grid, const int32_t* attributes, int attributeCount, KMeansCluster_t* clusters,
                       int clusterCount, IKMeansMetric* metric, int labelAttribute, int passes, int errorAttribute)
{
    const char* reason = RejectionReason(grid, attributes, attributeCount, clusters, clusterCount, metric,
                                         labelAttribute, errorAttribute);
    if (reason)
    {
        Warning("KMeansClusterGrid - ERROR, %s; nothing clustered!\n", reason);
        return false;
    }

    SeedClusters(grid, attributes, attributeCount, clusters, clusterCount);

    KMeansQuantizationWorkUnit unit = {&grid,      0,     clusterCount, metric, attributes, attributeCount,
                                       labelAttribute, clusters, errorAttribute};
    // Three passes label three times and move the centres twice. With 0 or less the seeds stay, no
    // label is written and the answer is still true.
    while (passes > 0)
    {
        ClearSums(clusters, clusterCount);
        --passes;
        // A single item covers the grid; several could add to the same cluster sums at once.
        CParallelProcessor<KMeansQuantizationWorkUnit, CFuncJobItemProcessor<KMeansQuantizationWorkUnit>, 1> processor;
        processor.m_ItemProcessor.Init(AssignItem);
        processor.Run(&unit, 1, 1, INT_MAX, nullptr);
        // Stopping here leaves centres that match the labels just written, and this pass's sums
        // and counts stay in the caller's array.
        if (passes == 0)
            break;
        UpdateCentres(attributes, attributeCount, clusters, clusterCount, metric, labelAttribute, grid);
    }
    return true;
}
