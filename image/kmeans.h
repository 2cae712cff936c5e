// K-means clustering of the elements of a structure-of-arrays grid by the
// values of chosen float attributes (colour quantisation and the like).
//
// Cluster centres are seeded at quasi-random grid positions (Halton
// sequences in x, y and z), then passes alternate between labelling every
// element with its nearest cluster and moving each centre to the mean of its
// elements. What "nearest" means is up to the caller's metric object.
//
// Every element of a row takes part, pad columns included: grids whose pad
// columns hold values that should not count must fill them first.
#pragma once

#include <stdint.h>

#include "image/soacontainer.h"
#include "math/vector.h"

// One cluster, in the caller's array. Four-lane values hold the same number
// in every lane so the metric can work on four elements at once.
struct KMeansCluster_t
{
    Vec4 seedPosition[3];         // x, y and z of the seed element
    Vec4 centre[MAX_SOA_FIELDS];  // centre value of each listed attribute
    float sums[MAX_SOA_FIELDS];   // per listed attribute, the sum over this pass's elements
    float count;                  // elements assigned in this pass
};

// The caller's distance and hooks. Called only from the thread that runs the
// clustering.
class IKMeansMetric
{
public:
    // values: per listed attribute, the four floats of the current group;
    // position: x (columns), y (row) and z (slice) of the group's elements;
    // errors: receives each of the four elements' error against the cluster.
    virtual void ComputeErrors(const float* const* values, const Vec4* position, const KMeansCluster_t* cluster,
                               Vec4* errors) = 0;
    // After each centre update; may adjust the centre.
    virtual void ClusterUpdated(KMeansCluster_t* cluster) = 0;
    // After every centre of a pass was updated.
    virtual void PassFinished(const int32_t* attributes, int attributeCount, KMeansCluster_t* clusters,
                              int clusterCount, int labelAttribute, CSOAContainer* grid) = 0;

protected:
    ~IKMeansMetric() = default;
};

// The one work item of an assignment pass.
struct KMeansQuantizationWorkUnit
{
    CSOAContainer* grid;
    int32_t firstRow;  // 0: the unit covers every row and slice
    int32_t clusterCount;
    IKMeansMetric* metric;
    const int32_t* attributes;
    int32_t attributeCount;  // at most MAX_SOA_FIELDS
    int32_t labelAttribute;  // float attribute receiving each element's cluster number
    KMeansCluster_t* clusters;
    int32_t errorAttribute;  // float attribute receiving each element's smallest error, or -1
};

// Radical-inverse (van der Corput) sequence in one base.
struct HaltonSequence
{
    int32_t index;
    int32_t base;
    float baseFloat;

    void Init(int base);
    // Advances the index, then answers its radical inverse in [0, 1); the
    // first value after Init is that of index 2. Bases below 2 answer 0.
    float Next();
};

// Labels the elements of grid with the nearest of clusterCount clusters over
// the listed float attributes, running `passes` passes (the last one labels
// without moving the centres; 0 only seeds). errorAttribute -1 stores no
// errors. Arguments that do not fit the grid are refused with a warning and
// nothing changes; the answer says whether the clustering ran.
bool KMeansClusterGrid(CSOAContainer& grid, const int32_t* attributes, int attributeCount, KMeansCluster_t* clusters,
                       int clusterCount, IKMeansMetric* metric, int labelAttribute, int passes, int errorAttribute);

// One assignment pass: labels every element and accumulates each cluster's
// sums and count. The unit must be one KMeansClusterGrid accepts.
void KMeansAssignWorkUnit(KMeansQuantizationWorkUnit* unit);

// The position-th index of 0 .. count - 1 in bisection order (for a power of
// two, the bit reversal of position).
int BisectionOrderIndex(int count, int position);
