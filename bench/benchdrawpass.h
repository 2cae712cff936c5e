// One frame of a render pass as the host runs it, for the drawing
// benchmarks: a fresh drawing context over the counting host, and for the
// picking pass selection mode under a first name, as the picking opens it.
#pragma once

#include "cellwright/core/immdraw.h"
#include "cellwright/viewport/editorviewport.h"
#include "standin/game/headlessgame.h"
#include "tests/support/editorworld.h"

namespace benchdraw {

// The headless game bound as the host, with a 1280 x 720 screen, around a
// cleared editor world without a main window.
class DrawWorld
{
public:
    static constexpr int kWidth = 1280, kHeight = 720;

    DrawWorld()
    {
        game.Bind();
        game.Render().SetViewport(kWidth, kHeight);
        editorworld::Clear();
        editorworld::SetMainWindowExists(false);
    }
    ~DrawWorld()
    {
        editorworld::Clear();
        game.Unbind();
    }
    DrawWorld(const DrawWorld&) = delete;
    DrawWorld& operator=(const DrawWorld&) = delete;

    standin::HeadlessGame game;
};

// Runs draw inside the frame and returns what the host counted of it.
template <class Draw>
standin::RenderContext::DrawCounts CountedPassFrame(standin::HeadlessGame& game, int pass, Draw draw)
{
    static unsigned int hits[4096];
    game.Render().ClearRecording();
    ImmDraw_BeginContext();
    if (pass == RENDER_PASS_PICKING)
    {
        ImmDraw_SelectBuffer(4096, hits);
        ImmDraw_RenderMode(IMMDRAW_SELECT);
        ImmDraw_InitNames();
        ImmDraw_PushName(0);
    }
    draw();
    if (pass == RENDER_PASS_PICKING)
        ImmDraw_RenderMode(IMMDRAW_RENDER);
    ImmDraw_EndContext();
    return game.Render().Counts();
}

}  // namespace benchdraw
