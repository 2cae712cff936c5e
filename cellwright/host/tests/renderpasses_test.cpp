// The entry object's render passes as the host calls them: the calls each
// pass makes of the host's render context and renderers, in order; the
// flashlight description; the materials textures draw with in each pass;
// the texts and the frozen frame of the interface pass; the freeze-frame
// capture; and a screenshot taken between the scene and its glow.
#include <string.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cellwright/core/immdraw.h"
#include "cellwright/host/cellwright.h"
#include "cellwright/host/puzzlemodel.h"
#include "cellwright/host/tests/entryobjecttest.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/viewport/editorviewport.h"
#include "foundation/convar.h"
#include "host/flashlight.h"
#include "math/quaternion.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Filler of the flashlight record, so that a field the editor writes shows.
constexpr unsigned char kUntouched = 0xab;

class RenderPassesTest : public EntryObjectTest
{
protected:
    void SetUp() override
    {
        EntryObjectTest::SetUp();
        Start();
        memset(&m_Flashlight, kUntouched, sizeof(m_Flashlight));
        m_Flashlight.shadowMapSize = 512.0f;
        m_Flashlight.shadowSlopeScaleDepthBias = 0.25f;
        m_Flashlight.shadowDepthBias = 0.003f;
    }

    void TearDown() override
    {
        CCellwright& entry = Entry();
        entry.m_flTransition = 0.0f;
        entry.m_flEasedTransition = 0.0f;
        entry.m_bFreezeFramePending = false;
        entry.m_pDrawState->m_bModelLighting = false;
        EntryObjectTest::TearDown();
    }

    CQJqEditorViewport& View() { return *Entry().GetViewport(); }
    ConVar& Var(const char* name) { return *Game().Vars().FindVar(name); }

    // The calls of one pass that matter to the host: its contexts, render
    // targets, depth and flashlight settings, and the other renderers'
    // calls; matrices and draws left out.
    std::vector<std::string> PassCalls()
    {
        static const char* const kKept[] = {"BeginRender", "EndRender", "PushRenderTarget", "PopRenderTarget",
                                            "ClearBuffers 0", "SetShadowDepthBias", "DepthRange", "SetFlashlight",
                                            "ModelRender.", "StudioRender.", "CopyRenderTarget", "DrawScreenSpace"};
        std::vector<std::string> kept;
        for (const std::string& call : Game().Render().Calls())
        {
            for (const char* prefix : kKept)
            {
                if (call.compare(0, strlen(prefix), prefix) == 0)
                {
                    kept.push_back(call);
                    break;
                }
            }
        }
        return kept;
    }

    // The textures the host hands the passes.
    standin::Texture m_DepthTexture{"shadowdepth"};
    standin::Texture m_ColourTexture{"shadowcolour"};
    HostFlashlightState m_Flashlight;
};

TEST_F(RenderPassesTest, TheSceneDrawsItsShadowMapThenItselfThenItsFlashlightLight)
{
    Game().Render().ClearRecording();
    Entry().RenderCellwright(&m_Flashlight, &m_DepthTexture, &m_ColourTexture, 7);

    EXPECT_THAT(PassCalls(),
                ElementsAre("BeginRender", "PushRenderTargetAndViewport shadowcolour shadowdepth 0 0 512 512",
                            "ClearBuffers 0 1 0", "SetShadowDepthBiasFactors 0.25 0.003", "DepthRange 0 1",
                            "ModelRender.ForcedMaterialOverride (none) 2", "ModelRender.ForcedMaterialOverride (none) 0",
                            "PopRenderTargetAndViewport", "EndRender",
                            // The normal pass.
                            "BeginRender", "EndRender",
                            // The flashlight pass.
                            "BeginRender", "SetFlashlightMode 1", "SetFlashlightState 7 shadowdepth",
                            "StudioRender.ClearAllFlashlights", "StudioRender.AddFlashlight (none) (none) 7 shadowdepth",
                            "SetFlashlightMode 0", "StudioRender.ClearAllFlashlights", "EndRender"));
    EXPECT_THAT(Game().Render().Faults(), IsEmpty());
    EXPECT_EQ(View().GetLightCamera().m_nWidth, 512);
    // The flashlight flag is off again; the view flag stays as the flashlight pass set it.
    EXPECT_FALSE(Entry().m_pDrawState->m_bFlashlightPass);
    EXPECT_TRUE(Entry().m_pDrawState->m_bModelLighting);
    EXPECT_EQ(Entry().m_pDrawState->GetOverrideMaterial(), nullptr);
}

TEST_F(RenderPassesTest, WithoutAFlashlightOnlyTheNormalPassDrawsAndTheLightViewIsOff)
{
    View().SetLightViewSize(true, 256);
    Entry().m_pDrawState->m_bModelLighting = true;
    Game().Render().ClearRecording();
    Entry().RenderCellwright(nullptr, &m_DepthTexture, &m_ColourTexture, 7);

    // The depth pass opens and closes its context, then the normal pass draws.
    EXPECT_THAT(PassCalls(), ElementsAre("BeginRender", "EndRender", "BeginRender", "EndRender"));
    EXPECT_EQ(View().GetLightCamera().m_nWidth, 0);
    EXPECT_FALSE(Entry().m_pDrawState->m_bModelLighting);
    EXPECT_FALSE(Game().Render().FlashlightMode());
}

TEST_F(RenderPassesTest, TheShadowMapSizeRoundsHalvesAwayFromZero)
{
    const struct
    {
        float size;
        const char* push;
    } cases[] = {
        {1023.5f, "PushRenderTargetAndViewport shadowcolour shadowdepth 0 0 1024 1024"},
        {1023.4f, "PushRenderTargetAndViewport shadowcolour shadowdepth 0 0 1023 1023"},
        {-0.5f, "PushRenderTargetAndViewport shadowcolour shadowdepth 0 0 -1 -1"},
    };
    for (const auto& c : cases)
    {
        m_Flashlight.shadowMapSize = c.size;
        Game().Render().ClearRecording();
        Entry().UpdateDepthShadowMap(&m_Flashlight, &m_DepthTexture, &m_ColourTexture);
        ASSERT_GE(PassCalls().size(), 2u) << c.size;
        EXPECT_EQ(PassCalls()[1], c.push) << c.size;
    }
}

TEST_F(RenderPassesTest, TheSceneFollowsTheHostsSelectionMeshAndZoomVariables)
{
    Var("cellwright_drawselectionmeshes").AssignInt(1);
    Var("cellwright_zoom_to_mouse").AssignInt(2);
    Entry().RenderCellwright(nullptr, nullptr, nullptr, 0);
    EXPECT_TRUE(View().GetRenderSettings().drawSelectionMeshes);
    EXPECT_EQ(View().GetZoomToMouseMode(), 2);

    Var("cellwright_drawselectionmeshes").AssignInt(0);
    Var("cellwright_zoom_to_mouse").AssignInt(0);
    Entry().RenderCellwright(nullptr, nullptr, nullptr, 0);
    EXPECT_FALSE(View().GetRenderSettings().drawSelectionMeshes);
    EXPECT_EQ(View().GetZoomToMouseMode(), 0);
}

TEST_F(RenderPassesTest, TheFlashlightPassWithoutAStateLeavesTheHostAlone)
{
    Game().Render().SetFlashlightMode(true);
    Game().Render().ClearRecording();
    Entry().RenderFlashlightPass(nullptr, &m_DepthTexture, 7);
    EXPECT_THAT(Game().Render().Calls(), IsEmpty());
    EXPECT_THAT(Game().Studio().Calls(), IsEmpty());
    EXPECT_TRUE(Game().Render().FlashlightMode());
}

// Unlit outside the passes, the depth material for every texture in the
// depth pass, vertex-lit in the flashlight pass, none outside the list.
TEST_F(RenderPassesTest, TexturesDrawWithTheMaterialOfThePass)
{
    CCellwright& entry = Entry();
    ASSERT_GE(entry.m_Textures.Count(), 2);
    for (int i = 0; i < entry.m_Textures.Count(); ++i)
    {
        const std::string name = std::to_string(i);
        entry.m_Textures[i]->m_UnlitMaterial.Assign(Game().Materials().FindMaterial(("unlit" + name).c_str(), ""));
        entry.m_Textures[i]->m_VertexLitMaterial.Assign(Game().Materials().FindMaterial(("lit" + name).c_str(), ""));
    }
    const int last = entry.m_Textures.Count() - 1;
    EXPECT_STREQ(entry.GetTextureMaterial(1)->GetName(), "unlit1");
    EXPECT_EQ(entry.GetTextureMaterial(-1), nullptr);
    EXPECT_EQ(entry.GetTextureMaterial(last + 1), nullptr);

    entry.m_pDrawState->m_bFlashlightPass = true;
    EXPECT_STREQ(entry.GetTextureMaterial(last)->GetName(), ("lit" + std::to_string(last)).c_str());
    entry.m_pDrawState->m_bFlashlightPass = false;

    // In the depth pass: every bind of the scene is the depth material.
    Game().Render().ClearRecording();
    entry.UpdateDepthShadowMap(&m_Flashlight, &m_DepthTexture, &m_ColourTexture);
    int binds = 0;
    for (const std::string& call : Game().Render().Calls())
    {
        if (call.compare(0, 5, "Bind ") == 0)
        {
            EXPECT_EQ(call, "Bind DepthWrite");
            ++binds;
        }
    }
    EXPECT_GT(binds, 0);
    EXPECT_STREQ(entry.GetTextureMaterial(0)->GetName(), "unlit0");
}

TEST_F(RenderPassesTest, TheFlashlightStateHoldsTheLightCameraAndTheEditorsConstants)
{
    Var("r_flashlightbrightness").AssignFloat(0.5f);
    ASSERT_TRUE(Entry().GetFlashlightState(&m_Flashlight));

    Matrix4x4 view;
    QVector3D eye, right, up, forward;
    float fov = 0.0f, zNear = 0.0f, zFar = 0.0f;
    ColorRGBA colour;
    View().GetLightView(view, eye, right, up, forward, fov, zNear, zFar, colour);
    Quat orientation;
    QuatFromBasisVectors(forward, right, up, orientation);

    const HostFlashlightState& s = m_Flashlight;
    EXPECT_EQ(s.eyePosition[0], eye.x);
    EXPECT_EQ(s.eyePosition[1], eye.y);
    EXPECT_EQ(s.eyePosition[2], eye.z);
    EXPECT_EQ(s.orientation[0], orientation.x);
    EXPECT_EQ(s.orientation[1], orientation.y);
    EXPECT_EQ(s.orientation[2], orientation.z);
    EXPECT_EQ(s.orientation[3], orientation.w);
    EXPECT_EQ(s.nearPlane, zNear);
    EXPECT_EQ(s.farPlane, zFar);
    EXPECT_GT(zFar, 0.0f);
    EXPECT_EQ(s.horizontalFov, fov);
    EXPECT_EQ(s.verticalFov, fov);
    EXPECT_EQ(s.orthographic, 0);
    EXPECT_EQ(s.constantAttenuation, 0.0f);
    EXPECT_EQ(s.linearAttenuation, zFar * 10.0f);
    EXPECT_EQ(s.quadraticAttenuation, 0.0f);
    EXPECT_EQ(s.attenuationRange, zFar);
    EXPECT_EQ(s.colour[0], 1.0f);
    EXPECT_EQ(s.colour[1], 1.0f);
    EXPECT_EQ(s.colour[2], 1.0f);
    EXPECT_EQ(s.ambient, 0.0f);
    EXPECT_FLOAT_EQ(s.brightness, 0.35f);
    EXPECT_EQ(s.texture, Entry().m_FlashlightTexture.Get());
    EXPECT_STREQ(s.texture->GetName(), "effects/flashlight002");
    EXPECT_EQ(s.textureFrame, 0);
    EXPECT_EQ(s.castsShadows, 1);
    EXPECT_EQ(s.shadowFilterSize, 3.0f);
    EXPECT_EQ(s.shadowSlopeScaleDepthBias, 0.0f);
    EXPECT_EQ(s.shadowDepthBias, 0.003f);
    EXPECT_EQ(s.shadowQuality, 1);
    EXPECT_EQ(s.shadowsAtHighResolution, 1);
    // The host's own fields keep what the host put there.
    EXPECT_EQ(s.shadowMapSize, 512.0f);
    for (unsigned char byte : s.unusedBlock45)
        EXPECT_EQ(byte, kUntouched);
    for (unsigned char byte : s.unusedBlock132)
        EXPECT_EQ(byte, kUntouched);
}

// A brightness setting that is not above 0 would divide by zero or turn the
// light around: it counts as 1.
TEST_F(RenderPassesTest, TheFlashlightBrightnessScalesInverselyWithTheHostsSetting)
{
    const struct
    {
        const char* setting;
        float brightness;
    } cases[] = {{"0.25", 0.7f}, {"1", 0.175f}, {"0", 0.175f}, {"-2", 0.175f}};
    for (const auto& c : cases)
    {
        Var("r_flashlightbrightness").AssignText(c.setting);
        ASSERT_TRUE(Entry().GetFlashlightState(&m_Flashlight));
        EXPECT_FLOAT_EQ(m_Flashlight.brightness, c.brightness) << c.setting;
    }
}

TEST_F(RenderPassesTest, TheInterfacePassDrawsTheQueuedTextsOffsetInQueueOrder)
{
    View().SetUIEnabled(false);
    Entry().m_flTransition = 1.0f;
    CEditorUIManager& widgets = *g_pEditorUIManager;
    const int fontA = 41, fontB = 42;
    widgets.SetFontHandle(2, &fontA);
    widgets.SetFontHandle(5, &fontB);
    widgets.QueueText(L"Play", 10, 20, 2, ColorRGBA{1, 2, 3, 4});
    widgets.QueueText(L"Undo", 30, 40, 5, ColorRGBA{250, 251, 252, 253});
    Entry().m_pDrawState->m_FrameCounters.batches = 9;

    Entry().RenderCellwrightUI(100, 200);

    const auto& texts = Game().GuiSurface().TextsDrawn();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, L"Play");
    EXPECT_EQ(texts[0].font, 41);
    EXPECT_THAT(texts[0].color, ElementsAre(1, 2, 3, 4));
    EXPECT_EQ(texts[0].x, 110);
    EXPECT_EQ(texts[0].y, 220);
    EXPECT_EQ(texts[0].drawType, 0);
    EXPECT_EQ(texts[1].text, L"Undo");
    EXPECT_EQ(texts[1].font, 42);
    EXPECT_THAT(texts[1].color, ElementsAre(250, 251, 252, 253));
    EXPECT_EQ(texts[1].x, 130);
    EXPECT_EQ(texts[1].y, 240);
    // The frame's counters start again, and a shown editor freezes nothing.
    EXPECT_EQ(Entry().m_pDrawState->m_FrameCounters.batches, 0);
    EXPECT_THAT(PassCalls(), ElementsAre("BeginRender", "EndRender"));
}

// Hidden (the eased transition 1 + 0), the frozen frame covers the screen
// at full opacity; half-way, it
// is half faded and sampled from a larger rectangle, which shrinks it toward
// the centre; fully shown, it is gone.
TEST_F(RenderPassesTest, TheFrozenFrameFadesAndShrinksAsTheEditorShows)
{
    Game().Engine().SetScreenSize(800, 600);
    const struct
    {
        float transition, eased;
        const char* overlay;  // null: none
        float opacity;
    } cases[] = {
        {0.0f, 1.0f, "DrawScreenSpaceRectangle FreezeFrame_FullScreen 0 0 800 600 0 0 799 599 800 600 (none) 1 1", 1},
        {0.5f, 1.5f,
         "DrawScreenSpaceRectangle FreezeFrame_FullScreen 0 0 800 600 -400 -300 1199 899 800 600 (none) 1 1", 0.5f},
        {1.0f, 2.0f, nullptr, 0},
    };
    const auto* material = static_cast<const standin::Material*>(Entry().m_FreezeFrameMaterial.Get());
    for (const auto& c : cases)
    {
        Entry().m_flTransition = c.transition;
        Entry().m_flEasedTransition = c.eased;
        Game().Render().ClearRecording();
        Entry().RenderCellwrightUI(0, 0);
        // The widgets' context comes first.
        if (!c.overlay)
        {
            EXPECT_THAT(PassCalls(), ElementsAre("BeginRender", "EndRender")) << c.transition;
            continue;
        }
        EXPECT_THAT(PassCalls(), ElementsAre("BeginRender", "EndRender", c.overlay)) << c.transition;
        EXPECT_THAT(material->Modulation(), ElementsAre(c.opacity, c.opacity, c.opacity, c.opacity));
    }
}

TEST_F(RenderPassesTest, AFreezeFrameIsCapturedOnceWhenDueAndOnlyWithARenderContext)
{
    standin::Texture frozen("frozen");
    Entry().CaptureFreezeFrame(&frozen);
    EXPECT_THAT(PassCalls(), IsEmpty());

    Entry().m_bFreezeFramePending = true;
    g_pHostMaterials = nullptr;
    Entry().CaptureFreezeFrame(&frozen);
    EXPECT_TRUE(Entry().m_bFreezeFramePending);
    EXPECT_TRUE(Entry().ShouldDrawWorld());
    Game().Bind();

    Entry().CaptureFreezeFrame(&frozen);
    Entry().CaptureFreezeFrame(&frozen);
    EXPECT_THAT(PassCalls(), ElementsAre("CopyRenderTargetToTexture frozen 0 (none) (none)"));
    EXPECT_FALSE(Entry().m_bFreezeFramePending);
}

// The host's frame shows the chamber: in a room of one voxel seen from the
// starting camera, the pixel where the floor's middle projects has the
// colour of the floor's material.
TEST_F(RenderPassesTest, TheFrameOfAOneVoxelRoomShowsTheFloorWhereItProjects)
{
    editorworld::ResetChamber(IntVector3D(1, 1, 1));
    View().SetGeometryDirty(true);
    View().resizeGL(1024, 768);
    View().ResetCamera();
    // Every texture in a colour of its own.
    std::vector<standin::Material*> materials;
    for (int i = 0; i < Entry().m_Textures.Count(); ++i)
    {
        auto* material = static_cast<standin::Material*>(
            Game().Materials().FindMaterial(("colour" + std::to_string(i)).c_str(), ""));
        material->SetFlatColour(0xff000000u | uint32_t(40 + i * 7) << 16 | uint32_t(200 - i * 5) << 8 | uint32_t(i));
        Entry().m_Textures[i]->m_UnlitMaterial.Assign(material);
        materials.push_back(material);
    }
    Game().Render().ClearRecording();
    Entry().RenderCellwright(nullptr, nullptr, nullptr, 0);

    // The floor: the textured triangles lowest in the room.
    float floorZ = 1e9f;
    for (const standin::RecordedDraw& draw : Game().Render().Draws())
    {
        if (std::find(materials.begin(), materials.end(), draw.material) == materials.end())
            continue;
        for (const standin::RecordedVertex& v : draw.vertices)
            floorZ = std::min(floorZ, v.position[2]);
    }
    const standin::RecordedDraw* floor = nullptr;
    double x = 0.0, y = 0.0;
    int corners = 0;
    for (const standin::RecordedDraw& draw : Game().Render().Draws())
    {
        if (std::find(materials.begin(), materials.end(), draw.material) == materials.end())
            continue;
        for (const standin::RecordedVertex& v : draw.vertices)
        {
            if (v.position[2] != floorZ)
                continue;
            floor = &draw;
            x += v.window[0];
            y += v.window[1];
            ++corners;
        }
    }
    ASSERT_NE(floor, nullptr);
    ASSERT_GT(corners, 0);
    const int column = int(x / corners), row = 767 - int(y / corners);
    unsigned char pixel[4];
    Game().Render().ReadPixels(column, row, 1, 1, pixel, HOST_IMAGE_FORMAT_RGBA8888);
    const uint32_t expected = static_cast<const standin::Material*>(floor->material)->FlatColour();
    EXPECT_EQ(uint32_t(pixel[0] | pixel[1] << 8 | pixel[2] << 16 | pixel[3] << 24), expected)
        << "at " << column << ", " << row;
}

std::vector<std::string> g_ScreenshotsDone;

void RecordScreenshotDone(const char* path) { g_ScreenshotsDone.emplace_back(path); }

// Requested in one frame, the screenshot is written in the next frame's glow
// pass, before the glow draws: it holds the scene as the normal pass left it.
// A file that cannot be written gets no callback.
TEST_F(RenderPassesTest, AScreenshotIsWrittenAtTheStartOfTheNextGlowPass)
{
    const struct
    {
        const char* folder;
        bool written;
    } cases[] = {{"", true}, {"no such folder/", false}};
    m_Folder.WriteFile("quindle2/puzzles/keep", "");
    for (const auto& c : cases)
    {
        g_ScreenshotsDone.clear();
        PuzzleInfo& info = Entry().GetMainWindow()->GetPuzzleInfo();
        info.savePath = "puzzles/two_doors.jqc";
        info.folder = c.folder;
        Entry().RequestScreenshot(RecordScreenshotDone, true, true);
        const std::string path = info.screenshotPath.Text();
        Game().Render().ClearRecording();

        Entry().RenderCellwright(&m_Flashlight, &m_DepthTexture, &m_ColourTexture, 0);
        const std::vector<std::string> sceneCalls = Game().Render().Calls();
        EXPECT_THAT(sceneCalls, testing::Not(testing::Contains(testing::StartsWith("ReadPixels"))));
        EXPECT_THAT(sceneCalls, testing::Contains("Draw"));
        Entry().RenderCellwrightGlow();
        Entry().RenderCellwrightUI(0, 0);
        Entry().RenderCellwrightGlow();

        const std::vector<std::string>& calls = Game().Render().Calls();
        const auto readBack = std::find_if(calls.begin(), calls.end(),
                                           [](const std::string& call) { return call.rfind("ReadPixels", 0) == 0; });
        ASSERT_NE(readBack, calls.end()) << c.folder;
        EXPECT_EQ(std::count_if(readBack, calls.end(),
                                [](const std::string& call) { return call.rfind("ReadPixels", 0) == 0; }),
                  1);
        // The glow pass sets up its view after the read-back, the scene's
        // frame untouched by it.
        const auto glowView = std::find_if(calls.begin() + long(sceneCalls.size()), calls.end(),
                                           [](const std::string& call) { return call.rfind("PerspectiveX", 0) == 0; });
        ASSERT_NE(glowView, calls.end());
        EXPECT_LT(readBack, glowView) << "the glow pass set up its view before the screenshot was taken";
        EXPECT_EQ(g_pHostFiles->FileExists(path.c_str(), "LOCAL"), c.written) << path;
        EXPECT_FALSE(Entry().m_bScreenshotPending);
        EXPECT_FALSE(Entry().m_bScreenshotKeepHighlights);
        EXPECT_EQ(g_ScreenshotsDone, c.written ? std::vector<std::string>{path} : std::vector<std::string>{});
    }
}

}  // namespace
