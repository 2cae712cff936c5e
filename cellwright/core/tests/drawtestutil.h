// Fixture of the drawing tests: the headless game bound as the host, a
// drawing context open over its recording render context for the test,
// and a check that nothing the test drew was a call a real host refuses;
// and of the line tests, which read the drawn segments back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cellwright/core/immdraw.h"
#include "cellwright/core/linedraw.h"
#include "cellwright/core/tests/coretestutil.h"
#include "standin/game/headlessgame.h"
#include "tests/support/editorworld.h"

namespace drawtest {

inline ColorRGBA UnpackColor(uint32_t packed)
{
    return ColorRGBA{uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16), uint8_t(packed >> 24)};
}

inline QVector3D Position(const standin::RecordedVertex& v)
{
    return QVector3D(v.position[0], v.position[1], v.position[2]);
}

// The written vertex positions of a draw, in buffer order.
inline std::vector<QVector3D> Positions(const standin::RecordedDraw& draw)
{
    std::vector<QVector3D> positions;
    for (const standin::RecordedVertex& v : draw.vertices)
        positions.push_back(Position(v));
    return positions;
}

inline size_t CountCalls(const standin::CallLog& calls, const std::string& prefix)
{
    size_t count = 0;
    for (const std::string& call : calls)
        count += call.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return count;
}


// One drawn segment: its two ends and their colours.
struct Segment
{
    QVector3D a, b;
    ColorRGBA colourA, colourB;
};

inline QVector3D VertexMidpoint(const standin::RecordedVertex& p, const standin::RecordedVertex& q)
{
    return (Position(p) + Position(q)) * 0.5f;
}

// The segments of a line batch (two vertices each) or of a quad batch
// (a quad across each end, so each end is the middle of its two vertices).
inline std::vector<Segment> SegmentsOf(const standin::RecordedDraw& draw)
{
    std::vector<Segment> segments;
    const auto& v = draw.vertices;
    if (draw.primitive == HOST_PRIM_LINES)
    {
        for (size_t i = 0; i + 1 < v.size(); i += 2)
            segments.push_back({Position(v[i]), Position(v[i + 1]), UnpackColor(v[i].color), UnpackColor(v[i + 1].color)});
        return segments;
    }
    for (size_t i = 0; i + 3 < v.size(); i += 4)
        segments.push_back({VertexMidpoint(v[i], v[i + 1]), VertexMidpoint(v[i + 2], v[i + 3]), UnpackColor(v[i].color),
                            UnpackColor(v[i + 2].color)});
    return segments;
}

}  // namespace drawtest

class DrawTest : public EditorWorldTest
{
protected:
    static constexpr int kViewportWidth = 640, kViewportHeight = 480;

    void SetUp() override
    {
        EditorWorldTest::SetUp();
        game.Bind();
        Render().SetViewport(kViewportWidth, kViewportHeight);
        ImmDraw_BeginContext();
        Render().ClearRecording();
    }

    void TearDown() override
    {
        ImmDraw_EndContext();
        EXPECT_EQ(Render().References(), 0) << "the context is given back";
        for (const std::string& fault : Render().Faults())
            ADD_FAILURE() << "host fault: " << fault;
        game.Unbind();
        EditorWorldTest::TearDown();
    }

    standin::RenderContext& Render() { return game.Render(); }
    const std::vector<standin::RecordedDraw>& Draws() { return Render().Draws(); }
    IHostMaterial* Material(const char* name) { return game.Materials().FindMaterial(name, nullptr); }

    standin::HeadlessGame game;
};

namespace drawtest {

// Looking along +y from the origin, z up: at distance 10 one world unit is
// 10 pixels, and the screen is 640 x 480.
class LineDrawTest : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        editorworld::RenderCameraSpec camera;
        camera.pixelScale = 0.01f;
        editorworld::SetRenderCamera(camera);
        g_nLineWidth = 1;
    }

    std::vector<Segment> DrawnSegments()
    {
        std::vector<Segment> all;
        for (const standin::RecordedDraw& draw : Draws())
            for (const Segment& s : SegmentsOf(draw))
                all.push_back(s);
        return all;
    }

    void ExpectSegment(const Segment& s, const QVector3D& a, const QVector3D& b)
    {
        EXPECT_TRUE(coretest::NearlyEqual(s.a, a, 1e-4f));
        EXPECT_TRUE(coretest::NearlyEqual(s.b, b, 1e-4f));
    }
};

}  // namespace drawtest
