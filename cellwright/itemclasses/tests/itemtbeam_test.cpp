// The tractor beam emitter over our own item definitions: its start state
// follows the standard inputs alone, its polarity inputs are counted for the
// map, its second instance follows the wall, and its preview is a helix of
// strands up to the end of the beam.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "cellwright/core/orientation.h"
#include "cellwright/core/tests/drawtestutil.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itemtbeam.h"
#include "cellwright/itemclasses/tests/hazardtestutil.h"
#include "cellwright/itemclasses/tests/surfaceitemtestutil.h"
#include "tests/support/fixturefile.h"

namespace {

using namespace surfaceitemtest;

std::string StartEnabled(const CEditorItemBase* item) { return Property(item, ITEM_PROPERTY_START_ENABLED); }

using TractorBeam = WalledRoomTest;

// Connects and disconnects three buttons step by step, notes the start state after each step, then
// undoes the steps one at a time and expects the noted states in reverse.
TEST_F(TractorBeam, StandardInputsAloneSwitchItsStartStateUndoably)
{
    auto* beam = Create<CItemTBeam>("ITEM_TBEAM", IntVector3D(2, 2, 1));
    CEditorItemBase* first = Create("ITEM_BUTTON_FLOOR", IntVector3D(4, 1, 1));
    CEditorItemBase* second = Create("ITEM_BUTTON_FLOOR", IntVector3D(4, 4, 1));
    CEditorItemBase* flipper = Create("ITEM_BUTTON_FLOOR", IntVector3D(1, 4, 1));
    ASSERT_TRUE(beam && first && second && flipper);
    Actions().Clear();
    ASSERT_EQ(StartEnabled(beam), "1");

    struct Step
    {
        const char* what;
        CEditorItemBase* sender;
        int type;
        bool connect;
        const char* startEnabled;
    };
    // The polarity input arrives first and leaves last, so it is present throughout while the
    // standard inputs go 0, 1, 2, 1, 0. A beam that counted every input alike would fail at the
    // first step, with "0", and again at the fifth, where one input is still left.
    const Step steps[] = {
        {"a polarity input first", flipper, CONNECTION_TBEAM_POLARITY, true, "1"},
        {"the first standard input", first, CONNECTION_STANDARD, true, "0"},
        {"a second standard input", second, CONNECTION_STANDARD, true, "0"},
        {"one standard input gone", first, CONNECTION_STANDARD, false, "0"},
        {"the last standard input gone", second, CONNECTION_STANDARD, false, "1"},
        {"the polarity input gone", flipper, CONNECTION_TBEAM_POLARITY, false, "1"},
    };
    std::vector<CEditorItemConnection*> links;
    // Starts with the state before any step, so history[n] is the state after step n and history[n
    // - 1] the one an undo of step n must bring back.
    std::vector<std::string> history{StartEnabled(beam)};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        if (step.connect)
        {
            links.push_back(Connect(step.sender, beam, step.type));
        }
        else
        {
            // Removed links stay in the list and are still asked for their sender at later steps,
            // so a connection has to outlive its Disconnect. The IsRemoved test keeps one from
            // being disconnected twice.
            for (CEditorItemConnection* link : links)
                if (link->GetSender() == step.sender && !link->IsRemoved())
                    Disconnect(link);
        }
        EXPECT_EQ(StartEnabled(beam), step.startEnabled);
        history.push_back(StartEnabled(beam));
    }
    // Each step has to be a single undo, with the wire and the start state it switched going back
    // together. The history reads 1, 1, 0, 0, 0, 1, 1, so the six undos give 1, 0, 0, 0, 1, 1.
    // Stopping at step 1 keeps the unsigned index step - 1 from wrapping.
    for (size_t step = history.size() - 1; step > 0; --step)
    {
        Actions().Undo();
        EXPECT_EQ(StartEnabled(beam), history[step - 1]) << "undoing step " << step;
    }
}

TEST_F(TractorBeam, ConnectionsReadFromAChamberFileKeepTheStoredStartState)
{
    CEditorItemBase* beam = Create("ITEM_TBEAM", IntVector3D(2, 2, 1));
    CEditorItemBase* button = Create("ITEM_BUTTON_FLOOR", IntVector3D(4, 1, 1));
    ASSERT_TRUE(beam && button);
    Connect(button, beam);
    // The first standard input has just switched the state to "0". Setting "1" by hand makes the
    // stored value differ from what connecting gives, so if reading the wire back applied the
    // switch again, the last check would see "0".
    beam->SetPropertyValue(ITEM_PROPERTY_START_ENABLED, CUtlText("1"), true);
    RereadItems();
    EXPECT_EQ(g_EditorItemFactory.GetConnectionCount(), 1);
    EXPECT_EQ(PropertyOfEach<CItemTBeam>(ITEM_PROPERTY_START_ENABLED), std::vector<std::string>{"1"});
}

TEST_F(TractorBeam, CountsItsPolarityInputsForTheMap)
{
    CEditorItemBase* beam = Create("ITEM_TBEAM", IntVector3D(2, 2, 1));
    ASSERT_NE(beam, nullptr);
    const IntVector3D senders[] = {{4, 1, 1}, {4, 4, 1}, {1, 4, 1}};
    const int types[] = {CONNECTION_TBEAM_POLARITY, CONNECTION_STANDARD, CONNECTION_TBEAM_POLARITY};
    // The running count after each wire: polarity makes it 1, the standard wire leaves it at 1,
    // and the second polarity wire makes it 2.
    const char* const counts[] = {"1", "1", "2"};
    // Run once with no inputs, so that the property is known to read "0" then, and again after
    // every wire before the count is read.
    beam->PrepareForExport();
    EXPECT_EQ(Property(beam, ITEM_PROPERTY_CONNECTION_COUNT_POLARITY), "0");
    for (int i = 0; i < 3; ++i)
    {
        Connect(Create("ITEM_BUTTON_FLOOR", senders[i]), beam, types[i]);
        beam->PrepareForExport();
        EXPECT_EQ(Property(beam, ITEM_PROPERTY_CONNECTION_COUNT_POLARITY), counts[i]) << i;
    }
    EXPECT_EQ(Property(beam, ITEM_PROPERTY_CONNECTION_COUNT), "1") << "the standard inputs, kept by the base";
}

TEST_F(TractorBeam, WritesItsCentreInstanceForTheKindOfWall)
{
    auto* beam = Create<CItemTBeam>("ITEM_TBEAM", IntVector3D(2, 2, 1));
    ASSERT_NE(beam, nullptr);
    // The same emitter is used for both kinds of wall, so the index and the instance written have
    // to follow the surface as it is now, not as it was when the item was created.
    for (bool quindleable : {true, false})
    {
        SetSurfaceQuindleable(beam, quindleable);
        EXPECT_EQ(beam->GetCenterInstanceIndex(), quindleable ? 1 : 2);
        CExportCounts counts{};
        const std::string text = Export(beam, &counts);
        const std::string other = quindleable ? "tbeam_wall_plain.kmx" : "tbeam_wall_quindleable.kmx";
        EXPECT_NE(text.find(quindleable ? "tbeam_wall_quindleable.kmx" : "tbeam_wall_plain.kmx"),
                  std::string::npos);
        // Finding the right instance is not enough: the other wall's instance must be absent too,
        // or an export that wrote both would pass.
        EXPECT_EQ(text.find(other), std::string::npos);
        EXPECT_EQ(counts.entities, 2 + 4 + 1) << "two instances and what they hold";
    }
}

// Checked once by hand, then pinned: an emitter driven by one button and
// reversed by two others, on a floor that does not take quindle shots.
TEST_F(TractorBeam, WritesBothInstancesAsPinned)
{
    auto* beam = Create<CItemTBeam>("ITEM_TBEAM", IntVector3D(2, 2, 1), kNorth);
    ASSERT_NE(beam, nullptr);
    SetSurfaceQuindleable(beam, false);
    Connect(Create("ITEM_BUTTON_FLOOR", IntVector3D(4, 1, 1)), beam);
    Connect(Create("ITEM_BUTTON_FLOOR", IntVector3D(4, 4, 1)), beam, CONNECTION_TBEAM_POLARITY);
    Connect(Create("ITEM_BUTTON_FLOOR", IntVector3D(1, 4, 1)), beam, CONNECTION_TBEAM_POLARITY);
    beam->SetPropertyValue(ITEM_PROPERTY_START_REVERSED, CUtlText("1"), true);
    // Brings the polarity count up to date, 2 here, before the text is written.
    beam->PrepareForExport();
    EXPECT_EQ(Export(beam), ReadFixtureFile("items/tbeam_export.kmx"));
}

}  // namespace

// ---- The beam preview --------------------------------------------------------------------------

namespace {

class TractorBeamPreview : public HazardFieldTest<DrawTest>
{
protected:
    void SetUp() override
    {
        HazardFieldTest::SetUp();
        // Three voxels high: a floor emitter's last free voxel is two above it.
        editorworld::ResetChamber(IntVector3D(6, 6, 3));
        // The preview needs the normal pass bit; without it DrawSecondPass records nothing and the
        // tests below would have no draws to look at.
        editorworld::SetRenderPassBits(PASS_BIT_NORMAL | PASS_BIT_TRANSLUCENT);
        editorworld::RenderCameraSpec camera;
        camera.eye = QVector3D(-6, 2.5f, 2);
        camera.forward = QVector3D(1, 0, 0);
        editorworld::SetRenderCamera(camera);
    }

    void Redraw(CItemTBeam* beam)
    {
        // Draws add up in the recording, so it is emptied first and Draws()[0] is the first strand
        // of this redraw.
        Render().ClearRecording();
        beam->DrawSecondPass();
    }

    static float Distance(const QVector3D& a, const QVector3D& b) { return Vec3Length(a - b); }
};

TEST_F(TractorBeamPreview, EachStrandTurnsSixStepsAVoxelToHalfAVoxelPastTheEnd)
{
    auto* beam = Create<CItemTBeam>("ITEM_TBEAM", IntVector3D(2, 2, 0));
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->GetBeamLength(), 2);
    beam->SetSelectionState(kItemSelected);
    Redraw(beam);
    ASSERT_EQ(Draws().size(), 6u) << "three strands and the bright set inside them";

    // The centre of voxel (2, 2, 0), moved 0.115 back against the beam's upward direction.
    const QVector3D start(2.5f, 2.5f, 0.5f - 0.115f);
    const QVector3D forward(0.5f, 0.0f, 0.0f);
    for (size_t i = 0; i < Draws().size(); ++i)
    {
        SCOPED_TRACE(i);
        const std::vector<drawtest::Segment> segments = drawtest::SegmentsOf(Draws()[i]);
        // The beam's length of 2 and the extra half voxel make 2.5 voxels, at six steps each 15
        // segments.
        ASSERT_EQ(segments.size(), 15u);
        // Each point lies on the strand's circle, a sixth of a voxel up from
        // the one before.
        for (const drawtest::Segment& s : segments)
        {
            EXPECT_NEAR(s.b.z - s.a.z, 1.0f / 6.0f, 1e-4f);
            // Draws 0 to 2 are the three strands and draws 3 to 5 the bright set, whose circle is
            // wider by 0.002.
            const float radius = i < 3 ? 0.5f : 0.502f;
            EXPECT_NEAR(hypotf(s.b.x - start.x, s.b.y - start.y), radius, 1e-4f);
        }
        EXPECT_NEAR(segments.back().b.z, start.z + 2.5f, 1e-4f);
    }
    // The strands start a third of a turn apart, the first along forward.
    EXPECT_NEAR(Distance(drawtest::SegmentsOf(Draws()[0])[0].a, start + forward), 0.0f, 1e-4f);
    const QVector3D second = drawtest::SegmentsOf(Draws()[1])[0].a - start;
    EXPECT_NEAR(atan2f(second.y, second.x) * 180.0f / float(M_PI), 120.0f, 1e-2f);
    // 18.333334 degrees a step: after fifteen steps the first strand has
    // turned 275 degrees.
    const QVector3D last = drawtest::SegmentsOf(Draws()[0]).back().b - start;
    // atan2f answers between -180 and 180 degrees, so a turn of 275 reads as -85.
    EXPECT_NEAR(atan2f(last.y, last.x) * 180.0f / float(M_PI), 275.0f - 360.0f, 1e-2f);
}

TEST_F(TractorBeamPreview, ColoursAndWidthsFollowTheStartStateDirectionAndSelection)
{
    auto* beam = Create<CItemTBeam>("ITEM_TBEAM", IntVector3D(2, 2, 0));
    ASSERT_NE(beam, nullptr);
    IEditorViewServices* view = FindEditorViewport();
    ASSERT_NE(view, nullptr);
    // Taken from the view itself, so the expected widths hold at whatever zoom it has. With a zoom
    // fraction of 0.5 the loss is 1.5, and the cast cuts 7 - 1.5 to 5 and 5 - 1.5 to 3.
    const float zoomLoss = 3.0f * view->GetZoomFraction();

    struct Case
    {
        const char* what;
        const char* enabled;
        const char* reversed;
        int selection;
        size_t draws;
        ColorRGBA outer;
        int outerWidth;
        ColorRGBA inner;
    };
    // Selection adds 50 to the alpha of a running beam, outer and inner, and reversing changes the
    // colours. A beam that is off has no bright set, a fixed width of 2 and an alpha of 80,
    // selected or not.
    const Case cases[] = {
        {"on, selected", "1", "0", kItemSelected, 6, {38, 131, 255, 170}, int(7.0f - zoomLoss), {206, 220, 242, 150}},
        {"on", "1", "0", kItemNotSelected, 6, {38, 131, 255, 120}, int(5.0f - zoomLoss), {206, 220, 242, 100}},
        {"on, reversed", "1", "1", kItemNotSelected, 6, {255, 123, 57, 120}, int(5.0f - zoomLoss),
         {255, 245, 205, 100}},
        {"off", "0", "0", kItemSelected, 3, {61, 105, 171, 80}, 2, {}},
        {"off, reversed", "0", "1", kItemNotSelected, 3, {194, 118, 80, 80}, 2, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The cases share one beam, so each sets both properties and the selection rather than
        // inherit them from the case before.
        beam->SetPropertyValue(ITEM_PROPERTY_START_ENABLED, CUtlText(c.enabled), true);
        beam->SetPropertyValue(ITEM_PROPERTY_START_REVERSED, CUtlText(c.reversed), true);
        beam->SetSelectionState(c.selection);
        Redraw(beam);
        ASSERT_EQ(Draws().size(), c.draws);
        for (size_t i = 0; i < c.draws; ++i)
        {
            const bool inner = i >= 3;
            const standin::RecordedDraw& draw = Draws()[i];
            EXPECT_EQ(drawtest::UnpackColor(draw.vertices[0].color), inner ? c.inner : c.outer) << i;
            const int width = inner ? 1 : c.outerWidth;
            // A strand of width 1, as in the bright set, is drawn as plain lines; from 2 up it is
            // built of triangles.
            EXPECT_EQ(draw.primitive, width < 2 ? HOST_PRIM_LINES : HOST_PRIM_TRIANGLES) << i;
        }
    }
    // Reads the width the last redraw left behind, so the last case in the table has to be one
    // that is off.
    EXPECT_EQ(g_nLineWidth, 2) << "the off strands' width";

    // The translucent bit stays set, so it is the missing normal bit alone that silences the
    // preview.
    editorworld::SetRenderPassBits(PASS_BIT_GLOW | PASS_BIT_TRANSLUCENT);
    Redraw(beam);
    EXPECT_TRUE(Draws().empty()) << "a preview of the normal pass only";
}

}  // namespace
