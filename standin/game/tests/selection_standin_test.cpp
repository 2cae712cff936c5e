// Picking in the render stand-in: hand-built triangles and lines drawn in
// selection mode through a one-pixel pick matrix, read back from the
// selection buffer as hit records.
#include "standin/game/render_standin.h"

#include <gtest/gtest.h>

#include "standin/game/tests/meshwriter.h"

namespace {

using standin::RenderContext;
using standintest::DrawLine;
using standintest::DrawTriangle;
using standintest::Vertex;

constexpr int kWidth = 640, kHeight = 480;
constexpr float kFar = 8.0f;  // depth = -z / 8 in the pixel-space projection
// A fill value for the selection buffer, so a test can tell which words were written.
constexpr uint32_t kUntouched = 0xdeadbeefu;

// A point in window pixels (y from the bottom) at a depth of 0 to 1.
Vertex At(float x, float y, float depth)
{
    // The near plane is at z = 0 and the far plane at z = -8, so a depth of 0.5 gives z = -4.
    // Depths below 0 or above 1 are allowed and put the point outside the clip volume: 1.5 gives z
    // = -12.
    return Vertex{x, y, -depth * kFar};
}

struct Hit
{
    double minDepth, maxDepth;  // 0 to 1
    std::vector<uint32_t> names;
};

// Records lie end to end, each holding a name count, the nearest depth, the farthest depth and
// then the names from the bottom of the stack up. The count must not exceed the records really
// written, or leftover fill words would be read as a name count.
std::vector<Hit> ReadHits(const std::vector<uint32_t>& buffer, int count)
{
    std::vector<Hit> hits;
    size_t at = 0;
    for (int i = 0; i < count; ++i)
    {
        const uint32_t n = buffer.at(at);
        // Depths are stored as fractions of the largest 32-bit word, so 0 reads as 0.0 and
        // 4294967295 as 1.0. The division is in double because a float cannot hold every 32-bit
        // value.
        Hit hit{buffer.at(at + 1) / 4294967295.0, buffer.at(at + 2) / 4294967295.0, {}};
        hit.names.assign(buffer.begin() + long(at + 3), buffer.begin() + long(at + 3 + n));
        hits.push_back(hit);
        at += 3 + n;
    }
    return hits;
}

class SelectionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The same size is used for the orthographic projection in BeginPick, which makes one
        // projection unit one window pixel.
        context.SetViewport(kWidth, kHeight);
        host.BeginRender();
    }

    // Selection mode with a 1 x 1 pick region at window point (x, y) over a
    // projection in window pixels.
    void BeginPick(int x, int y, int bufferWords = 64)
    {
        // The context is given a raw pointer into this vector, so the vector is sized first and
        // must not be resized until selection mode ends.
        buffer.assign(size_t(bufferWords), kUntouched);
        host.SelectionBuffer(buffer.data(), bufferWords);
        host.SelectionMode(true);
        // This follows the switch to selection mode because name calls count only there.
        host.ClearSelectionNames();
        host.MatrixMode(HOST_MATRIX_PROJECTION);
        // Tests call BeginPick repeatedly, and the pick and projection calls multiply onto the
        // current matrix, so the previous pick has to be cleared away.
        host.LoadIdentity();
        // The pick matrix goes in before the projection so that it acts on projected points,
        // enlarging the one-pixel region to fill the clip volume. Clipping against that volume
        // then decides what is hit.
        host.PickMatrix(x, y, 1, 1);
        host.Ortho(0, 0, kWidth, kHeight, 0, kFar);
        host.MatrixMode(HOST_MATRIX_MODEL);
    }

    // A flat triangle over the cursor at (100, 50).
    void DrawUnderCursor(float depth)
    {
        DrawTriangle(host, At(90, 40, depth), At(120, 45, depth), At(95, 70, depth));
    }

    std::vector<Hit> EndPick()
    {
        // Leaving selection mode also writes a record still pending. The result is -1 when a
        // record did not fit, and then no hits are read back; tests that expect this check
        // hitCount instead.
        hitCount = host.SelectionMode(false);
        return ReadHits(buffer, hitCount < 0 ? 0 : hitCount);
    }

    RenderContext context;
    IHostRenderContext& host = context;
    std::vector<uint32_t> buffer;
    int hitCount = 0;
};

TEST_F(SelectionTest, ATriangleUnderTheCursorIsHitWithItsNamesAndDepths)
{
    BeginPick(100, 50);
    host.PushSelectionName(1);
    // Loading replaces the top name, so 1 becomes 9 and the stack ends as 9, 42, 3.
    host.LoadSelectionName(9);
    host.PushSelectionName(42);
    host.PushSelectionName(3);
    DrawUnderCursor(0.25f);
    // The pending hit is written with the names as they were before the pop, so 3 is still in the
    // record.
    host.PopSelectionName();

    const std::vector<Hit> hits = EndPick();
    EXPECT_EQ(hitCount, 1);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].names, (std::vector<uint32_t>{9, 42, 3}));
    EXPECT_NEAR(hits[0].minDepth, 0.25, 1e-6);
    EXPECT_NEAR(hits[0].maxDepth, 0.25, 1e-6);
    EXPECT_EQ(buffer[6], kUntouched) << "one record of 3 + 3 words";
    EXPECT_EQ(context.Draws().back().hitPrimitives, 1);
    EXPECT_EQ(context.Draws().back().names, (std::vector<uint32_t>{9, 42, 3}));
    EXPECT_TRUE(context.Faults().empty());
}

// Some cases need more than a test of corners. The large triangle has no corner or edge in the
// region, yet covers it. The one reaching through the far plane has corners at depths 0.2, 1.5 and
// 1.5, but at the cursor its depth is about 0.2 + 0.57 * 1.3 = 0.94, so it is still inside. The
// mirrored one would be hit if y were counted from the top, since 480 - 440 = 40.
TEST_F(SelectionTest, OnlyPrimitivesReachingThePickRegionAreHits)
{
    struct Case
    {
        const char* name;
        Vertex a, b, c;
        bool hit;
    };
    // The pick region is x 99.5..100.5, y 49.5..50.5.
    const Case cases[] = {
        {"covering the cursor", At(90, 40, 0.5f), At(120, 45, 0.5f), At(95, 70, 0.5f), true},
        {"beside it on the right", At(102, 40, 0.5f), At(130, 40, 0.5f), At(102, 70, 0.5f), false},
        {"beside it on the left", At(70, 40, 0.5f), At(98, 40, 0.5f), At(98, 70, 0.5f), false},
        {"above it", At(90, 52, 0.5f), At(120, 52, 0.5f), At(90, 80, 0.5f), false},
        {"below it", At(90, 20, 0.5f), At(120, 20, 0.5f), At(90, 48, 0.5f), false},
        {"its edge inside the region", At(100.4f, 40, 0.5f), At(130, 40, 0.5f), At(100.4f, 70, 0.5f), true},
        {"its edge just outside the region", At(100.6f, 40, 0.5f), At(130, 40, 0.5f), At(100.6f, 70, 0.5f), false},
        {"only its inside crossing the region", At(-500, -500, 0.5f), At(900, -500, 0.5f), At(100, 900, 0.5f), true},
        {"mirrored in y (y counts from the bottom)", At(90, 440, 0.5f), At(120, 435, 0.5f), At(95, 410, 0.5f), false},
        {"beyond the far plane", At(90, 40, 1.5f), At(120, 45, 1.5f), At(95, 70, 1.5f), false},
        {"in front of the near plane", At(90, 40, -0.5f), At(120, 45, -0.5f), At(95, 70, -0.5f), false},
        {"reaching through the far plane", At(90, 40, 0.2f), At(120, 45, 1.5f), At(95, 70, 1.5f), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BeginPick(100, 50);
        host.PushSelectionName(7);
        DrawTriangle(host, c.a, c.b, c.c);
        const std::vector<Hit> hits = EndPick();
        EXPECT_EQ(hitCount, c.hit ? 1 : 0);
        if (!c.hit)
        {
            // A record would begin with its name count here, so an untouched first word shows that
            // a miss writes nothing.
            EXPECT_EQ(buffer[0], kUntouched);
        }
    }
}

TEST_F(SelectionTest, DepthsCoverOnlyThePartInsideThePickRegion)
{
    // Depth rises from 0 at x = 0 to 1 at x = 200; at the cursor's column it
    // is 0.5 +- 0.0025, whatever the corners' depths.
    BeginPick(100, 50);
    // Both corners at x = 0 have depth 0, so depth is x / 200 and does not vary with y. The
    // region's sides at 99.5 and 100.5 give 0.4975 and 0.5025.
    DrawTriangle(host, At(0, 0, 0), At(200, 0, 1), At(0, 400, 0));
    const std::vector<Hit> hits = EndPick();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_TRUE(hits[0].names.empty()) << "a hit with no names still makes a record";
    EXPECT_NEAR(hits[0].minDepth, 0.4975, 1e-5);
    EXPECT_NEAR(hits[0].maxDepth, 0.5025, 1e-5);
}

TEST_F(SelectionTest, DepthsSpanTheWholeWordRange)
{
    BeginPick(100, 50);
    // Depths of exactly 0 and 1 lie on the near and far planes and still count as hits. No name
    // changes between the two draws, so they merge into one record spanning both.
    DrawUnderCursor(0);
    DrawUnderCursor(1);
    EndPick();
    ASSERT_EQ(hitCount, 1);
    EXPECT_EQ(buffer[1], 0u);
    EXPECT_EQ(buffer[2], 4294967295u);
}

TEST_F(SelectionTest, PerspectivePickingGoesThroughProjectionViewAndModel)
{
    buffer.assign(64, kUntouched);
    host.SelectionBuffer(buffer.data(), 64);
    host.SelectionMode(true);
    host.MatrixMode(HOST_MATRIX_PROJECTION);
    // No identity is loaded first, so this relies on the projection matrix of the newly made
    // context. The region is centred on x = 320 + 20 = 340.
    host.PickMatrix(kWidth / 2 + 20, kHeight / 2, 1, 1);
    host.PerspectiveX(90, double(kWidth) / kHeight, 1, 100);
    host.MatrixMode(HOST_MATRIX_VIEW);
    host.Rotate(90, 0, 1, 0);  // the eye looks down +x of the world, +z of the world to its right
    host.MatrixMode(HOST_MATRIX_MODEL);
    host.Translate(10, 0, 0);
    host.PushSelectionName(5);

    // A wall at world x = 10 seen head on, 10 wide on each side: window x 340
    // is a sixteenth of the half width right of the centre, world z = 0.625.
    DrawTriangle(host, Vertex{0, -1, 0.5f}, Vertex{0, 1, 0.5f}, Vertex{0, 0, 1});
    host.LoadSelectionName(6);
    // With the view turned the wrong way, this triangle would be hit instead of the first one.
    DrawTriangle(host, Vertex{0, -1, -0.5f}, Vertex{0, 1, -0.5f}, Vertex{0, 0, -1});  // the mirror side
    host.LoadSelectionName(8);
    // The translation adds to the earlier one: 10 - 20 puts the wall at world x = -10.
    host.Translate(-20, 0, 0);  // the same wall behind the eye
    DrawTriangle(host, Vertex{0, -1, 0.5f}, Vertex{0, 1, 0.5f}, Vertex{0, 0, 1});

    hitCount = host.SelectionMode(false);
    const std::vector<Hit> hits = ReadHits(buffer, hitCount);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].names, (std::vector<uint32_t>{5}));
    // With near 1 and far 100 this is (10.101 - 1.010) / 10, about 0.909. Perspective depth is not
    // linear in distance: a tenth of the way to the far plane already uses most of the range.
    const double depthAt10 = (100.0 / (1 - 100) * -10 + 100.0 / (1 - 100)) / 10;  // z / w of a point 10 ahead
    EXPECT_NEAR(hits[0].minDepth, depthAt10, 1e-6);
    EXPECT_NEAR(hits[0].maxDepth, depthAt10, 1e-6);
}

TEST_F(SelectionTest, LinesAreHitAsThinSegments)
{
    struct Case
    {
        const char* name;
        Vertex a, b;
        bool hit;
    };
    // The line two pixels away is at y = 52 when x = 100. The one stopping at (98, 49) would cross
    // the cursor if it were extended, so the segment's end has to be respected. The last one
    // shrinks to a single point in the window and differs only in depth.
    const Case cases[] = {
        {"through the cursor", At(0, 0, 0.5f), At(200, 100, 0.5f), true},
        {"ending inside the region", At(100.2f, 50.2f, 0.5f), At(300, 300, 0.5f), true},
        {"passing two pixels away", At(0, 2, 0.5f), At(200, 102, 0.5f), false},
        {"stopping short of the region", At(0, 0, 0.5f), At(98, 49, 0.5f), false},
        {"along the view direction", At(100, 50, -1), At(100, 50, 2), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BeginPick(100, 50);
        host.PushSelectionName(3);
        DrawLine(host, c.a, c.b);
        const std::vector<Hit> hits = EndPick();
        EXPECT_EQ(hitCount, c.hit ? 1 : 0);
    }
    // The line along the view direction is cut to the clip volume.
    BeginPick(100, 50);
    DrawLine(host, At(100, 50, -1), At(100, 50, 2));
    const std::vector<Hit> hits = EndPick();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].minDepth, 0.0, 1e-9);
    EXPECT_NEAR(hits[0].maxDepth, 1.0, 1e-9);
}

TEST_F(SelectionTest, ARecordIsWrittenWhenTheNamesChangeAfterAHit)
{
    BeginPick(100, 50);
    host.PushSelectionName(1);
    host.LoadSelectionName(5);
    DrawUnderCursor(0.25f);
    EXPECT_EQ(buffer[0], kUntouched) << "nothing is written before the names change";
    // Loading a name first writes the pending hit under the old name 5, and only then replaces it.
    host.LoadSelectionName(6);
    EXPECT_EQ(context.HitRecordsWritten(), 1);
    DrawTriangle(host, At(200, 40, 0.5f), At(220, 40, 0.5f), At(200, 70, 0.5f));  // beside
    // Nothing was hit under name 6, so this change writes no record.
    host.LoadSelectionName(7);
    DrawUnderCursor(0.75f);
    // The nearer triangle is drawn second, so the record's minimum has to come from comparing
    // depths, not from drawing order.
    DrawUnderCursor(0.5f);
    host.PopSelectionName();
    host.PushSelectionName(8);  // no hit since the last record: no record
    host.PopSelectionName();

    const std::vector<Hit> hits = EndPick();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].names, (std::vector<uint32_t>{5}));
    EXPECT_NEAR(hits[0].minDepth, 0.25, 1e-6);
    EXPECT_EQ(hits[1].names, (std::vector<uint32_t>{7}));
    EXPECT_NEAR(hits[1].minDepth, 0.5, 1e-6) << "the hits under one set of names share a record";
    EXPECT_NEAR(hits[1].maxDepth, 0.75, 1e-6);
}

TEST_F(SelectionTest, NestedNamesAreRecordedBottomFirst)
{
    BeginPick(100, 50);
    host.PushSelectionName(1);
    host.PushSelectionName(2);
    DrawUnderCursor(0.3f);
    // A push changes the names too, so the hit under 1, 2 is written before 3 is added.
    host.PushSelectionName(3);
    DrawUnderCursor(0.6f);
    // Still pending when selection mode ends: that writes it.
    const std::vector<Hit> hits = EndPick();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].names, (std::vector<uint32_t>{1, 2}));
    EXPECT_NEAR(hits[0].maxDepth, 0.3, 1e-6);
    EXPECT_EQ(hits[1].names, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_NEAR(hits[1].minDepth, 0.6, 1e-6);
    EXPECT_TRUE(context.NameStack().empty()) << "leaving selection mode empties the name stack";
}

// A record is written whole or not at all, and after one fails to fit, later ones are dropped too.
// With 7 words, the first record uses 4 and the second needs 4 of the remaining 3; the third needs
// just 3, yet is not written either.
TEST_F(SelectionTest, RecordsThatDoNotFitAreNotWrittenAndTheCountIsMinusOne)
{
    struct Case
    {
        int bufferWords;
        int count;
        int recordsWritten;
    };
    // Three hits: names {4}, {5} and none: 4 + 4 + 3 words.
    for (const Case& c : {Case{11, 3, 3}, Case{10, -1, 2}, Case{7, -1, 1}, Case{3, -1, 0}})
    {
        SCOPED_TRACE(c.bufferWords);
        BeginPick(100, 50, c.bufferWords);
        host.PushSelectionName(4);
        DrawUnderCursor(0.5f);
        host.LoadSelectionName(5);
        DrawUnderCursor(0.5f);
        // This writes the record for name 5 and empties the stack, so the last hit has no names
        // and takes 3 words.
        host.PopSelectionName();
        DrawUnderCursor(0.5f);
        EndPick();

        EXPECT_EQ(hitCount, c.count);
        EXPECT_EQ(context.HitRecordsWritten(), c.recordsWritten);
        const std::vector<Hit> whole = ReadHits(buffer, c.recordsWritten);
        // The running total of record sizes: 4, then 4 + 4, then 4 + 4 + 3. Every word past it
        // must still hold the fill value.
        const int wordsUsed = c.recordsWritten == 0 ? 0 : c.recordsWritten == 1 ? 4 : c.recordsWritten == 2 ? 8 : 11;
        for (int i = wordsUsed; i < c.bufferWords; ++i)
            EXPECT_EQ(buffer[size_t(i)], kUntouched) << "word " << i;
    }
}

TEST_F(SelectionTest, NameCallsCountOnlyInSelectionModeAndRefuseAnEmptyStack)
{
    host.PushSelectionName(1);
    EXPECT_TRUE(context.NameStack().empty()) << "ignored outside selection mode";

    BeginPick(100, 50);
    // BeginPick leaves the name stack empty, so there is no top name to replace or remove. Each
    // call logs a fault and the context stays usable. The push outside selection mode logged none,
    // which is why exactly two are expected.
    host.LoadSelectionName(2);
    host.PopSelectionName();
    ASSERT_EQ(context.Faults().size(), 2u);
    EXPECT_NE(context.Faults()[0].find("LoadSelectionName"), std::string::npos);
    EXPECT_NE(context.Faults()[1].find("PopSelectionName"), std::string::npos);

    uint32_t other[4];
    // The refused call leaves the earlier buffer in use, as the hit read back from it below shows.
    host.SelectionBuffer(other, 4);
    EXPECT_EQ(context.Faults().size(), 3u) << "the buffer cannot change in selection mode";
    host.PushSelectionName(9);
    DrawUnderCursor(0.5f);
    const std::vector<Hit> hits = EndPick();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].names, (std::vector<uint32_t>{9}));
}

TEST_F(SelectionTest, DrawsOutsideSelectionModeMakeNoHits)
{
    BeginPick(100, 50);
    EndPick();
    // This push is ignored and the draw after it is still logged, but with no hits.
    host.PushSelectionName(1);
    DrawUnderCursor(0.5f);
    EXPECT_FALSE(context.Draws().back().selectionMode);
    EXPECT_EQ(context.Draws().back().hitPrimitives, 0);

    BeginPick(100, 50);
    EXPECT_EQ(EndPick().size(), 0u) << "entering selection mode starts with no hits";
}

}  // namespace
