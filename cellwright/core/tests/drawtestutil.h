// Fixture of the drawing tests: the headless game bound as the host, a
// drawing context open over its recording render context for the test,
// and a check that nothing the test drew was a call a real host refuses.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cellwright/core/immdraw.h"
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
