// K-means clustering on small grids whose seeds, clusters and centres are
// worked out by hand.
#include <gtest/gtest.h>

#include <stdint.h>

#include <thread>
#include <vector>

#include "image/kmeans.h"
#include "keel/jobthread.h"
#include "standin/keel/testcontrol.h"
#include "tests/support/runtimefixture.h"

namespace {

// Attribute numbers shared by the grids below. They index the container's attributes, whereas a
// cluster's centre and sums are indexed by place in the attribute list handed to the clusterer.
enum
{
    ATTR_RED = 0,
    ATTR_GREEN = 1,
    ATTR_LABEL = 2,
    ATTR_ERROR = 3,
    ATTR_VECTOR = 4,
};

// Squared distance over the listed attributes; records what the clusterer
// hands it.
class SquaredDistanceMetric : public IKMeansMetric
{
public:
    // The count has to equal the length of the attribute list given to KMeansClusterGrid:
    // ComputeErrors reads that many value pointers, and PassFinished checks the two against each
    // other.
    explicit SquaredDistanceMetric(int attributeCount) : m_AttributeCount(attributeCount) {}

    // Handles four neighbouring elements per call, one in each lane. values[i] and centre[i] both
    // follow the order of the attribute list, so entry i of one is compared with entry i of the
    // other.
    void ComputeErrors(const float* const* values, const Vec4* position, const KMeansCluster_t* cluster,
                       Vec4* errors) override
    {
        NoteThread();
        for (int lane = 0; lane < 4; ++lane)
        {
            // With an attribute count of 0 the sum stays 0 for whichever cluster is passed, so all
            // clusters tie. The end of the refusal test depends on this.
            float sum = 0.0f;
            for (int i = 0; i < m_AttributeCount; ++i)
            {
                const float delta = values[i][lane] - cluster->centre[i][lane];
                sum += delta * delta;
            }
            (*errors)[lane] = sum;
        }
        // Off by default because an entry is added per call, and so per group and cluster. With
        // one cluster and one pass the list holds each group once, in the order the groups were
        // visited.
        if (recordPositions)
            positions.push_back({position[0], position[1], position[2]});
    }

    // Counts calls only and leaves the cluster as it is, so the centres checked in the tests are
    // the clusterer's own.
    void ClusterUpdated(KMeansCluster_t*) override
    {
        NoteThread();
        ++clusterUpdates;
    }

    // The tests expect this once per centre move and not after the final pass: two passes give one
    // call, three passes give two.
    void PassFinished(const int32_t*, int attributeCount, KMeansCluster_t*, int clusterCount, int labelAttribute,
                      CSOAContainer*) override
    {
        NoteThread();
        ++passesFinished;
        EXPECT_EQ(attributeCount, m_AttributeCount);
        EXPECT_EQ(labelAttribute, ATTR_LABEL);
        lastClusterCount = clusterCount;
    }

    struct Position
    {
        Vec4 x, y, z;
    };
    bool recordPositions = false;
    std::vector<Position> positions;
    int clusterUpdates = 0;
    int passesFinished = 0;
    int lastClusterCount = 0;
    // Sticks once set, so a single call from another thread during a run is enough to show up at
    // the end.
    bool calledOffThread = false;

private:
    void NoteThread()
    {
        if (std::this_thread::get_id() != m_Caller)
            calledOffThread = true;
    }

    // Number of listed attributes summed by ComputeErrors.
    int m_AttributeCount;
    // Taken when the metric is constructed, so the metric must be built on the same thread that
    // then calls KMeansClusterGrid; otherwise ordinary calls would count as off-thread.
    std::thread::id m_Caller = std::this_thread::get_id();
};

// Grid access and lane checks for the tests below. The helpers are static and keep no state, so
// lambdas can use them without capturing the fixture.
class KMeansTest : public RuntimeTest
{
protected:
    // Returns a reference into the grid's own storage, so it serves for both reading and writing.
    // x may run past the real columns up to PaddedColumns() - 1.
    static float& At(CSOAContainer& grid, int attribute, int x, int y = 0, int z = 0)
    {
        return *grid.ElementPointer<float>(attribute, x, y, z);
    }

    // Every element, pad columns included.
    template <typename F>
    static void ForEachElement(CSOAContainer& grid, F visit)
    {
        // x changes fastest, then y, then z. The thread pool test relies on this fixed order when
        // it flattens grids into vectors and compares them entry by entry.
        for (int z = 0; z < grid.NumSlices(); ++z)
            for (int y = 0; y < grid.NumRows(); ++y)
                for (int x = 0; x < grid.PaddedColumns(); ++x)
                    visit(x, y, z);
    }

    // Checks that all four lanes hold the same value, as seed positions and centres must when one
    // cluster is compared with four elements at once. The default tolerance of 0 demands an exact
    // match.
    static void ExpectSplat(const Vec4& v, float expected, float tolerance = 0.0f)
    {
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_NEAR(v[lane], expected, tolerance) << "lane " << lane;
    }
};

// A 32 x 6 x 2 grid whose columns fall into three well-separated colour
// bands: columns 0-5 near (0, 0), 6-8 near (100, 0), 9-31 near (0, 100). The
// seeds land at columns 4, 7 and 9, one in each band.
struct BandGrid
{
    // 32 is a multiple of four, so there are no pad columns and the loops up to kColumns reach the
    // whole grid.
    static constexpr int kColumns = 32;
    static constexpr int kRows = 6;
    static constexpr int kSlices = 2;

    static int Band(int x) { return x < 6 ? 0 : x < 9 ? 1 : 2; }
    // Gives 0 to 2 in steps of 0.5: at (4, 2, 1) the sum is 4 + 4 + 3 = 11, 11 % 5 = 1, so 0.5.
    // That is tiny beside the gap of 100 between bands, so it cannot push an element into another
    // band, yet it makes the means and errors non-trivial.
    static float Jitter(int x, int y, int z) { return float((x + 2 * y + 3 * z) % 5) * 0.5f; }
    static float Red(int x, int y, int z) { return (Band(x) == 1 ? 100.0f : 0.0f) + Jitter(x, y, z); }
    static float Green(int x, int y, int z) { return (Band(x) == 2 ? 100.0f : 0.0f) - Jitter(x, y, z); }

    BandGrid()
        : grid(kColumns, kRows, kSlices, ATTR_RED, SOA_FLOAT, ATTR_GREEN, SOA_FLOAT, ATTR_LABEL, SOA_FLOAT,
               ATTR_ERROR, SOA_FLOAT, -1)
    {
        for (int z = 0; z < kSlices; ++z)
            for (int y = 0; y < kRows; ++y)
                for (int x = 0; x < kColumns; ++x)
                {
                    *grid.ElementPointer<float>(ATTR_RED, x, y, z) = Red(x, y, z);
                    *grid.ElementPointer<float>(ATTR_GREEN, x, y, z) = Green(x, y, z);
                }
        // -1 is neither a cluster index nor a possible squared distance, so an element the
        // clusterer skipped would stand out.
        grid.FillAttribute(ATTR_LABEL, -1.0f);
        grid.FillAttribute(ATTR_ERROR, -1.0f);
    }

    // The mean of one band's values of an attribute, in double precision.
    static double Mean(int band, float (*value)(int, int, int))
    {
        // The band must be 0, 1 or 2; any other number matches no column and would divide 0 by 0.
        // Passing Red or Green as the function lets one loop serve both attributes.
        double sum = 0.0;
        int count = 0;
        for (int z = 0; z < kSlices; ++z)
            for (int y = 0; y < kRows; ++y)
                for (int x = 0; x < kColumns; ++x)
                    if (Band(x) == band)
                    {
                        sum += value(x, y, z);
                        ++count;
                    }
        return sum / count;
    }

    CSOAContainer grid;
    // Red is listed first, so centre[0] is the red mean and centre[1] the green one.
    const int32_t attributes[2] = {ATTR_RED, ATTR_GREEN};
    // Seeds 0, 1 and 2 fall in bands 0, 1 and 2, which is why the tests can compare a cluster
    // index directly with a band number.
    KMeansCluster_t clusters[3] = {};
};

// ---- Sequences -------------------------------------------------------------------

TEST(HaltonSequenceTest, DrawsRadicalInversesStartingAtIndexTwo)
{
    struct Case
    {
        int base;
        std::vector<float> draws;
    };
    // A draw mirrors the digits of its index around the point. In base 2, index 2 is "10" and
    // gives 0.01 binary = 0.25, and index 3 is "11" and gives 0.75. In base 3, index 5 is "12" and
    // gives 2/3 + 1/9 = 7/9.
    const Case cases[] = {
        {2, {0.25f, 0.75f, 0.125f, 0.625f, 0.375f}},
        {3, {2.0f / 3, 1.0f / 9, 4.0f / 9, 7.0f / 9}},
        // The twelfth draw is index 13 = "10" in base 13, the thirteenth "11".
        {13, {2.0f / 13, 3.0f / 13, 4.0f / 13, 5.0f / 13, 6.0f / 13, 7.0f / 13, 8.0f / 13, 9.0f / 13, 10.0f / 13,
              11.0f / 13, 12.0f / 13, 1.0f / 169, 14.0f / 169}},
        // No digits in a base below 2.
        {1, {0.0f, 0.0f}},
        {0, {0.0f}},
        {-4, {0.0f}},
    };
    for (const Case& c : cases)
    {
        HaltonSequence sequence;
        sequence.Init(c.base);
        // The index moves on before a draw is computed, so starting at 1 makes the first draw use
        // index 2.
        EXPECT_EQ(sequence.index, 1);
        for (size_t i = 0; i < c.draws.size(); ++i)
            EXPECT_NEAR(sequence.Next(), c.draws[i], 1e-6f) << "base " << c.base << " draw " << i;
        // Five draws leave the index at 6. It advances in the bases below 2 as well, although
        // their draws are all 0.
        EXPECT_EQ(sequence.index, int(c.draws.size()) + 1);
    }
}

// The order steps by a power of two that halves each round and passes over positions beyond the
// end. For a count of 5: step 4 gives 0 and 4, then 2 (6 is too far), then 1 and 3 (5 and 7 are
// too far).
TEST(BisectionOrderTest, VisitsEveryIndexHalvingTheGapsEachRound)
{
    const std::vector<std::pair<int, std::vector<int>>> cases = {
        {1, {0}},
        {2, {0, 1}},
        {5, {0, 4, 2, 1, 3}},
        {8, {0, 4, 2, 6, 1, 5, 3, 7}},
    };
    for (const auto& c : cases)
        for (int position = 0; position < c.first; ++position)
            EXPECT_EQ(BisectionOrderIndex(c.first, position), c.second[position])
                << "count " << c.first << " position " << position;

    // Large counts stay in range without overflowing.
    EXPECT_EQ(BisectionOrderIndex(INT32_MAX, 0), 0);
    // The next power of two above this count is 2^31, one more than int32_t can hold. Only the
    // range of the result is checked, not its exact value.
    const int last = BisectionOrderIndex(INT32_MAX, INT32_MAX - 1);
    EXPECT_GE(last, 0);
    EXPECT_LT(last, INT32_MAX);
}

// ---- Seeding ---------------------------------------------------------------------

TEST_F(KMeansTest, SeedsAtHaltonPositionsAndReadsTheCentresThere)
{
    CSOAContainer grid(32, 20, 30, ATTR_RED, SOA_FLOAT, ATTR_LABEL, SOA_FLOAT, -1);
    // Each element's value spells out its position, so a centre shows where it was read: (9, 4, 5)
    // holds 50409. The largest value, 291931, is below 2^24, so float stores them all exactly.
    ForEachElement(grid, [&](int x, int y, int z) { At(grid, ATTR_RED, x, y, z) = float(x + 100 * y + 10000 * z); });
    grid.FillAttribute(ATTR_LABEL, -1.0f);
    const int32_t attributes[] = {ATTR_RED};
    KMeansCluster_t clusters[4] = {};
    SquaredDistanceMetric metric(1);

    // A pass count of 0 stops after seeding, and -1 as the last argument means no error attribute.
    ASSERT_TRUE(KMeansClusterGrid(grid, attributes, 1, clusters, 4, &metric, ATTR_LABEL, 0, -1));

    // x = trunc(k/13 * 31), y = trunc(k/17 * 19), z = trunc(k/23 * 29) for k = 2..5.
    const int expected[4][3] = {{4, 2, 2}, {7, 3, 3}, {9, 4, 5}, {11, 5, 6}};
    // Position and centre are checked separately: the position could be right while the value was
    // read from a different element.
    for (int c = 0; c < 4; ++c)
    {
        for (int axis = 0; axis < 3; ++axis)
            ExpectSplat(clusters[c].seedPosition[axis], float(expected[c][axis]));
        ExpectSplat(clusters[c].centre[0], float(expected[c][0] + 100 * expected[c][1] + 10000 * expected[c][2]));
    }
    // Seeding only: nothing labelled, no metric call.
    EXPECT_EQ(grid.MinAttribute(ATTR_LABEL), -1.0f);
    EXPECT_EQ(grid.MaxAttribute(ATTR_LABEL), -1.0f);
    EXPECT_EQ(metric.clusterUpdates + metric.passesFinished, 0);
}

// Every cluster of a one-element grid seeds at (0, 0, 0) with equal centres,
// so every element (the pad columns too) goes to the last cluster, and the
// empty ones move to 0.
TEST_F(KMeansTest, EqualErrorsGoToTheLastClusterAndEmptyClustersMoveToZero)
{
    // The single column is padded to four, so one group of four lanes holds the whole grid.
    CSOAContainer grid(1, 1, 1, ATTR_RED, SOA_FLOAT, ATTR_LABEL, SOA_FLOAT, -1);
    const float values[4] = {6.0f, 1.0f, 3.0f, 6.0f};  // element, then three pad columns
    for (int x = 0; x < 4; ++x)
        At(grid, ATTR_RED, x) = values[x];
    const int32_t attributes[] = {ATTR_RED};
    KMeansCluster_t clusters[3] = {};
    SquaredDistanceMetric metric(1);

    // All three centres start at 6, so each element has the same error for each cluster and the
    // tie rule alone decides the label.
    ASSERT_TRUE(KMeansClusterGrid(grid, attributes, 1, clusters, 3, &metric, ATTR_LABEL, 1, -1));
    for (int c = 0; c < 3; ++c)
    {
        ExpectSplat(clusters[c].seedPosition[0], 0.0f);
        ExpectSplat(clusters[c].seedPosition[1], 0.0f);
        ExpectSplat(clusters[c].seedPosition[2], 0.0f);
        // One pass labels against the seeds and moves nothing.
        ExpectSplat(clusters[c].centre[0], 6.0f);
    }
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(At(grid, ATTR_LABEL, x), 2.0f) << "column " << x;
    EXPECT_EQ(clusters[0].count, 0.0f);
    EXPECT_EQ(clusters[1].count, 0.0f);
    // The pad columns are counted too: 6 + 1 + 3 + 6 = 16 over 4 elements.
    EXPECT_EQ(clusters[2].count, 4.0f);
    EXPECT_EQ(clusters[2].sums[0], 16.0f);
    EXPECT_EQ(metric.clusterUpdates, 0);
    EXPECT_EQ(metric.passesFinished, 0);

    // A second pass moves the centres once: the empty ones to 0, the last to the mean.
    SquaredDistanceMetric twoPasses(1);
    // The array goes in again uncleared. Its centres are still 6, the same value the seeds read,
    // so the first of the two passes repeats the labelling above before the centres move to 0, 0
    // and 16 / 4 = 4.
    ASSERT_TRUE(KMeansClusterGrid(grid, attributes, 1, clusters, 3, &twoPasses, ATTR_LABEL, 2, -1));
    ExpectSplat(clusters[0].centre[0], 0.0f);
    ExpectSplat(clusters[1].centre[0], 0.0f);
    ExpectSplat(clusters[2].centre[0], 4.0f);
    // One move of three clusters. The two empty ones are reported as well.
    EXPECT_EQ(twoPasses.clusterUpdates, 3);
    EXPECT_EQ(twoPasses.passesFinished, 1);
    EXPECT_EQ(twoPasses.lastClusterCount, 3);
    // The last pass labels against the moved centres: 1 is nearest the two
    // emptied clusters at 0 and goes to the later of them.
    const float labels[4] = {2.0f, 1.0f, 2.0f, 2.0f};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(At(grid, ATTR_LABEL, x), labels[x]) << "column " << x;
}

// ---- Clustering ------------------------------------------------------------------

TEST_F(KMeansTest, SeparatesThreeWellSeparatedBandsAndMovesCentresToTheirMeans)
{
    BandGrid bands;
    SquaredDistanceMetric metric(2);

    ASSERT_TRUE(KMeansClusterGrid(bands.grid, bands.attributes, 2, bands.clusters, 3, &metric, ATTR_LABEL, 3,
                                  ATTR_ERROR));

    // Three passes move the centres twice, and each move reports all three clusters: 2 * 3 = 6.
    EXPECT_EQ(metric.clusterUpdates, 6);
    EXPECT_EQ(metric.passesFinished, 2);
    for (int c = 0; c < 3; ++c)
    {
        ExpectSplat(bands.clusters[c].centre[0], float(BandGrid::Mean(c, BandGrid::Red)), 1e-3f);
        ExpectSplat(bands.clusters[c].centre[1], float(BandGrid::Mean(c, BandGrid::Green)), 1e-3f);
    }
    // Columns per band, 32 in total. Times 6 rows and 2 slices this gives counts of 72, 36 and
    // 276, which together make up the 384 elements.
    const int bandSizes[3] = {6, 3, 23};
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(bands.clusters[c].count, float(bandSizes[c] * BandGrid::kRows * BandGrid::kSlices));

    for (int z = 0; z < BandGrid::kSlices; ++z)
        for (int y = 0; y < BandGrid::kRows; ++y)
            for (int x = 0; x < BandGrid::kColumns; ++x)
            {
                const int band = BandGrid::Band(x);
                EXPECT_EQ(At(bands.grid, ATTR_LABEL, x, y, z), float(band)) << x << "," << y << "," << z;
                // The lanes of a centre were checked above, so lane x stands for all four. The
                // stored error can be recomputed from the final centres because the last pass
                // labels without moving them afterwards.
                const float dr = BandGrid::Red(x, y, z) - bands.clusters[band].centre[0].x;
                const float dg = BandGrid::Green(x, y, z) - bands.clusters[band].centre[1].x;
                EXPECT_NEAR(At(bands.grid, ATTR_ERROR, x, y, z), dr * dr + dg * dg, 1e-3f);
            }
}

// Starting with two clusters seeded in one group: the first pass puts every
// element in the later cluster (equal centres), the empty one drops to 0 and
// then takes the low group.
TEST_F(KMeansTest, RecoversTwoGroupsFromTwinSeeds)
{
    CSOAContainer grid(8, 1, 1, ATTR_RED, SOA_FLOAT, ATTR_LABEL, SOA_FLOAT, -1);
    // Both seeds read 10. Pass one gives all eight to cluster 1, whose mean becomes 240 / 8 = 30,
    // while cluster 0 drops to 0. In pass two 11 is nearer 0 (121 against 361) and 49 nearer 30,
    // so the centres move to 10 and 50.
    const float values[8] = {9.0f, 10.0f, 11.0f, 10.0f, 50.0f, 49.0f, 51.0f, 50.0f};
    for (int x = 0; x < 8; ++x)
        At(grid, ATTR_RED, x) = values[x];
    const int32_t attributes[] = {ATTR_RED};
    KMeansCluster_t clusters[2] = {};
    SquaredDistanceMetric metric(1);

    // Pass three confirms the split and pass four labels against the settled centres. With only
    // two passes the centres would still be 0 and 30.
    ASSERT_TRUE(KMeansClusterGrid(grid, attributes, 1, clusters, 2, &metric, ATTR_LABEL, 4, -1));

    // Both seeds at column trunc(2/13 * 7) = trunc(3/13 * 7) = 1.
    ExpectSplat(clusters[0].seedPosition[0], 1.0f);
    ExpectSplat(clusters[1].seedPosition[0], 1.0f);
    ExpectSplat(clusters[0].centre[0], 10.0f);
    ExpectSplat(clusters[1].centre[0], 50.0f);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(At(grid, ATTR_LABEL, x), x < 4 ? 0.0f : 1.0f) << "column " << x;
}

TEST_F(KMeansTest, PadColumnsTakePartAndGroupsCarryTheirPositions)
{
    // 5 columns padded to 8; one cluster gathers everything.
    CSOAContainer grid(5, 2, 2, ATTR_RED, SOA_FLOAT, ATTR_LABEL, SOA_FLOAT, ATTR_ERROR, SOA_FLOAT, -1);
    // Summed over the padded width: 0 + 1 + ... + 7 = 28 per row, times 4 rows = 112. The real
    // columns alone would give 40.
    float total = 0.0f;
    ForEachElement(grid, [&](int x, int y, int z) {
        At(grid, ATTR_RED, x, y, z) = float(x);
        total += float(x);
    });
    grid.FillAttribute(ATTR_LABEL, -1.0f);
    const int32_t attributes[] = {ATTR_RED};
    KMeansCluster_t cluster = {};
    SquaredDistanceMetric metric(1);
    // Must be set before the run, since positions are recorded while the metric is being called.
    metric.recordPositions = true;

    ASSERT_TRUE(KMeansClusterGrid(grid, attributes, 1, &cluster, 1, &metric, ATTR_LABEL, 1, ATTR_ERROR));

    // 8 padded columns times 2 rows times 2 slices. The one pass fills count and sums but leaves
    // the centre at its seed, which the error check below needs.
    EXPECT_EQ(cluster.count, 32.0f);
    EXPECT_EQ(cluster.sums[0], total);
    // Seeded at column trunc(2/13 * 4) = 0, value 0: the error is x squared.
    ForEachElement(grid, [&](int x, int y, int z) {
        EXPECT_EQ(At(grid, ATTR_LABEL, x, y, z), 0.0f) << x << "," << y << "," << z;
        EXPECT_EQ(At(grid, ATTR_ERROR, x, y, z), float(x * x)) << x << "," << y << "," << z;
    });

    // Groups slice by slice, row by row, left to right.
    ASSERT_EQ(metric.positions.size(), 8u);
    size_t group = 0;
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int column = 0; column < 8; column += 4, ++group)
            {
                const SquaredDistanceMetric::Position& p = metric.positions[group];
                // Lanes hold consecutive columns: the second group of a row has x = 4, 5, 6, 7, of
                // which only column 4 is a real one.
                for (int lane = 0; lane < 4; ++lane)
                    EXPECT_EQ(p.x[lane], float(column + lane));
                ExpectSplat(p.y, float(y));
                ExpectSplat(p.z, float(z));
            }
}

// The pass runs as one work item, so the pool never takes it: with any pool
// the results match and the metric is only called on the calling thread.
TEST_F(KMeansTest, ResultsAreTheSameWithOrWithoutAThreadPool)
{
    struct Outcome
    {
        std::vector<float> labels;
        std::vector<float> centres;
        bool offThread;
    };
    // Builds a new grid and metric for each run so nothing carries over between pool set-ups. The
    // metric is created here, on the calling thread, which gives its thread check the right
    // reference.
    auto run = [&]() {
        BandGrid bands;
        SquaredDistanceMetric metric(2);
        EXPECT_TRUE(KMeansClusterGrid(bands.grid, bands.attributes, 2, bands.clusters, 3, &metric, ATTR_LABEL, 5,
                                      ATTR_ERROR));
        Outcome outcome{{}, {}, metric.calledOffThread};
        // Labels and errors go alternately into the same vector, so one comparison covers both.
        ForEachElement(bands.grid, [&](int x, int y, int z) {
            outcome.labels.push_back(At(bands.grid, ATTR_LABEL, x, y, z));
            outcome.labels.push_back(At(bands.grid, ATTR_ERROR, x, y, z));
        });
        for (const KMeansCluster_t& c : bands.clusters)
            for (int i = 0; i < 2; ++i)
                for (int lane = 0; lane < 4; ++lane)
                    outcome.centres.push_back(c.centre[i][lane]);
        return outcome;
    };

    const Outcome pooled = run();
    const Outcome again = run();
    // The first two runs use the pool already in place and show that results repeat. Then come a
    // pool of size 0 and finally no pool object at all.
    keeltest::SetThreadPoolSize(0);
    const Outcome noWorkers = run();
    IThreadPool* const pool = g_pThreadPool;
    g_pThreadPool = nullptr;
    const Outcome noPool = run();
    // The pointer has to be put back before RestoreThreadPool is called, or the null set for this
    // one run would outlast it.
    g_pThreadPool = pool;
    keeltest::RestoreThreadPool();

    EXPECT_FALSE(pooled.offThread);
    for (const Outcome* other : {&again, &noWorkers, &noPool})
    {
        // Compared exactly, with no tolerance. Float sums depend on the order of addition, so
        // elements must be added in the same order in each run.
        EXPECT_EQ(other->labels, pooled.labels);
        EXPECT_EQ(other->centres, pooled.centres);
        EXPECT_FALSE(other->offThread);
    }
}

// ---- Refusals --------------------------------------------------------------------

TEST_F(KMeansTest, RefusesArgumentsThatDoNotFitAndChangesNothing)
{
    CSOAContainer grid(8, 2, 1, ATTR_RED, SOA_FLOAT, ATTR_LABEL, SOA_FLOAT, ATTR_ERROR, SOA_FLOAT, ATTR_VECTOR,
                       SOA_VECTOR, -1);
    grid.FillAttribute(ATTR_RED, 3.0f);
    grid.FillAttribute(ATTR_LABEL, -1.0f);
    grid.SetAttributeType(5, SOA_FLOAT, false);  // a constant, no plane
    // Gets attribute types but no dimensions, so its attributes pass as floats and only the lack
    // of storage is left to refuse.
    CSOAContainer unallocated;
    unallocated.SetAttributeType(ATTR_RED, SOA_FLOAT);
    unallocated.SetAttributeType(ATTR_LABEL, SOA_FLOAT);

    const int32_t red[] = {ATTR_RED};
    // The first entry is valid, so the refusal has to come from checking the entries beyond it.
    const int32_t tooFar[] = {ATTR_RED, 40};
    const int32_t negative[] = {-1};
    const int32_t vector[] = {ATTR_VECTOR};
    const int32_t constant[] = {5};
    const int32_t undefined[] = {7};
    // All zeros, that is ATTR_RED throughout: each entry is acceptable by itself and only the
    // length is wrong.
    const int32_t many[MAX_SOA_FIELDS + 1] = {};
    KMeansCluster_t clusters[2];

    struct Case
    {
        const char* name;
        CSOAContainer* grid;
        const int32_t* attributes;
        int attributeCount;
        KMeansCluster_t* clusters;
        int clusterCount;
        // False passes a null metric to the clusterer.
        bool metric;
        int label;
        int error;
        // Text that the log must contain exactly once after the call.
        const char* message;
    };
    // Each row spoils one argument and keeps the others usable, so the message shows which check
    // refused it. For the error attribute -1 is allowed and means none, while -2 is refused.
    const Case cases[] = {
        {"no clusters", &grid, red, 1, clusters, 0, true, ATTR_LABEL, -1, "no clusters"},
        {"negative cluster count", &grid, red, 1, clusters, -3, true, ATTR_LABEL, -1, "no clusters"},
        {"null clusters", &grid, red, 1, nullptr, 2, true, ATTR_LABEL, -1, "no clusters"},
        {"null metric", &grid, red, 1, clusters, 2, false, ATTR_LABEL, -1, "no metric"},
        {"too many attributes", &grid, many, MAX_SOA_FIELDS + 1, clusters, 2, true, ATTR_LABEL, -1, "attribute list"},
        {"negative attribute count", &grid, red, -1, clusters, 2, true, ATTR_LABEL, -1, "attribute list"},
        {"null attribute list", &grid, nullptr, 1, clusters, 2, true, ATTR_LABEL, -1, "attribute list"},
        {"attribute past the last", &grid, tooFar, 2, clusters, 2, true, ATTR_LABEL, -1, "listed attribute"},
        {"negative attribute", &grid, negative, 1, clusters, 2, true, ATTR_LABEL, -1, "listed attribute"},
        {"vector attribute", &grid, vector, 1, clusters, 2, true, ATTR_LABEL, -1, "listed attribute"},
        {"constant attribute", &grid, constant, 1, clusters, 2, true, ATTR_LABEL, -1, "listed attribute"},
        {"undefined attribute", &grid, undefined, 1, clusters, 2, true, ATTR_LABEL, -1, "listed attribute"},
        {"label out of range", &grid, red, 1, clusters, 2, true, MAX_SOA_FIELDS, -1, "label attribute"},
        {"label a vector", &grid, red, 1, clusters, 2, true, ATTR_VECTOR, -1, "label attribute"},
        {"label negative", &grid, red, 1, clusters, 2, true, -1, -1, "label attribute"},
        {"error out of range", &grid, red, 1, clusters, 2, true, ATTR_LABEL, MAX_SOA_FIELDS, "error attribute"},
        {"error a constant", &grid, red, 1, clusters, 2, true, ATTR_LABEL, 5, "error attribute"},
        {"error -2", &grid, red, 1, clusters, 2, true, ATTR_LABEL, -2, "error attribute"},
        {"grid without storage", &unallocated, red, 1, clusters, 2, true, ATTR_LABEL, -1, "empty grid"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (KMeansCluster_t& cluster : clusters)
        {
            // Recognisable values, set again for each case, that seeding or labelling would
            // overwrite.
            cluster.count = 123.0f;
            cluster.centre[0] = Vec4(7, 7, 7, 7);
        }
        SquaredDistanceMetric metric(1);
        // Cleared per case, since several cases share a message and the count below must cover
        // this call alone.
        keeltest::ClearLog();
        // Asks for three passes, so a call that was wrongly accepted would change labels, counts
        // and centres and call the metric.
        EXPECT_FALSE(KMeansClusterGrid(*c.grid, c.attributes, c.attributeCount, c.clusters, c.clusterCount,
                                       c.metric ? &metric : nullptr, c.label, 3, c.error));
        EXPECT_EQ(keeltest::LogCountContaining(c.message), 1u);
        EXPECT_EQ(grid.MinAttribute(ATTR_LABEL), -1.0f);
        EXPECT_EQ(grid.MaxAttribute(ATTR_LABEL), -1.0f);
        EXPECT_EQ(clusters[0].count, 123.0f);
        ExpectSplat(clusters[0].centre[0], 7.0f);
        EXPECT_EQ(metric.clusterUpdates + metric.passesFinished, 0);
    }

    // No attributes at all is allowed: every element is equally near every
    // cluster, so all go to the last.
    SquaredDistanceMetric metric(0);
    EXPECT_TRUE(KMeansClusterGrid(grid, nullptr, 0, clusters, 2, &metric, ATTR_LABEL, 1, -1));
    // With two clusters 1 is the highest label, so a minimum of 1 proves that all elements have
    // it.
    EXPECT_EQ(grid.MinAttribute(ATTR_LABEL), 1.0f);
}

}  // namespace
