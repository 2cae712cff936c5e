/*
 * Keeps the emitter's start state in step with the standard links into it, adds its polarity count
 * and second instance at export, and draws the helical preview of its beam. The two connection
 * handlers write the start property, and DrawSecondPass reads it back to choose between the dim
 * look and the bright two-layer one. The preview's length comes from a new trace through the test
 * chamber on each draw, so no stored length can go stale. DrawSecondPass turns that length into a
 * segment count, DrawStrandSet spaces the strands round the axis and DrawStrand winds each one.
 */
#include "cellwright/itemclasses/itemtbeam.h"

#include "cellwright/core/immdraw.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/linedraw.h"
#include "cellwright/core/vectorproducts.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"
#include "math/matrix4x4.h"

namespace {

const char* const kStartOn = "1";
const char* const kStartOff = "0";

constexpr int kQuindleableWallInstance = 1;
constexpr int kPlainWallInstance = 2;

// The strands leave the emitter just inside its face.
constexpr float kStrandStartSink = 0.115f;
constexpr int kStrandCount = 3;
// Three strands at 120 degrees fill the whole 360, so a different strand count needs this angle
// changed with it.
constexpr float kDegreesBetweenStrands = 120.0f;
// Each strand turns 110 degrees per voxel of beam, in steps of a sixth of a
// voxel, and runs half a voxel past the end.
constexpr int kSegmentsPerVoxel = 6;
constexpr int kSegmentsPastTheEnd = 3;
// This is 110 / 6, so it is tied to kSegmentsPerVoxel, as is the tail count above, where 3 / 6
// gives the half voxel.
constexpr float kDegreesPerSegment = 18.333334f;
constexpr float kOuterStrandRadius = 0.5f;
// The bright inner set lies just outside the outer one so that it is not
// hidden behind it.
constexpr float kInnerStrandRadius = 0.502f;

// Width of a beam that starts on: wider while selected, narrowing as the
// camera moves away.
constexpr int kSelectedBaseWidth = 7;
constexpr int kBaseWidth = 5;
constexpr float kWidthLostAtFarthestZoom = 3.0f;
constexpr int kOffWidth = 2;
constexpr int kInnerWidth = 1;
constexpr uint8_t kSelectedAlpha = 170;
constexpr uint8_t kAlpha = 120;
constexpr uint8_t kOffAlpha = 80;
constexpr int kInnerAlphaDrop = 20;

struct StrandColours
{
    ColorRGBA forward, reversed;
};
// The alpha of 0 in the on and inner colours is replaced through WithAlpha when they are drawn;
// the off colours carry their final alpha.
constexpr StrandColours kOnColours{{38, 131, 255, 0}, {255, 123, 57, 0}};
constexpr StrandColours kOffColours{{61, 105, 171, kOffAlpha}, {194, 118, 80, kOffAlpha}};
constexpr StrandColours kInnerColours{{206, 220, 242, 0}, {255, 245, 205, 0}};

struct StrandStyle
{
    float radius;
    int width;
    ColorRGBA colour;
};

ColorRGBA Pick(const StrandColours& colours, bool reversed) { return reversed ? colours.reversed : colours.forward; }

ColorRGBA WithAlpha(ColorRGBA colour, int alpha)
{
    colour.a = uint8_t(alpha);
    return colour;
}

// One helix of segments points + 1 points about the beam's axis.
void DrawStrand(const QVector3D& start, const QVector3D& up, const QVector3D& startVector, int segments,
                const StrandStyle& style)
{
    Matrix4x4 step;
    Matrix4x4FromAxisAngle(step, up, kDegreesPerSegment);
    // Width 1 is drawn as lines and 2 or more as quads, so the global width and the primitive both
    // follow style.width.
    g_nLineWidth = style.width;
    ImmDraw_Begin(style.width < 2 ? IMMDRAW_LINE : IMMDRAW_QUAD, segments);
    QVector3D turned = startVector;
    QVector3D previous = start + turned;
    for (int j = 1; j <= segments; ++j)
    {
        turned = Rotated(step, turned);
        // Only the turn accumulates; the distance along the axis is taken anew from j, so step 9
        // lies 1.5 voxels out. Without the casts the division would drop to whole voxels.
        const QVector3D point = start + up * (float(j) / float(kSegmentsPerVoxel)) + turned;
        EmitLineSegment(previous, point, style.colour, style.colour, true);
        previous = point;
    }
    ImmDraw_End();
}

void DrawStrandSet(const QVector3D& start, const QVector3D& up, const QVector3D& forward, int segments,
                   const StrandStyle& style)
{
    Matrix4x4 between;
    Matrix4x4FromAxisAngle(between, up, kDegreesBetweenStrands);
    QVector3D startVector = forward * style.radius;
    for (int strand = 0; strand < kStrandCount; ++strand)
    {
        DrawStrand(start, up, startVector, segments, style);
        startVector = Rotated(between, startVector);
    }
}

}  // namespace

// ---- Power -------------------------------------------------------------------------------------

// A beam something switches starts off; a chamber file already holds the
// start state its author chose.
void CItemTBeam::AddInputConnection(CEditorItemConnection* connection, bool fromFile)
{
    CEditorItemBase::AddInputConnection(connection, fromFile);
    // Counted after the base call, so 1 means this link is the first standard one. Later links
    // leave alone a start state chosen since.
    if (!fromFile && connection->GetType() == CONNECTION_STANDARD && CountInputsOfType(CONNECTION_STANDARD) == 1)
        g_EditorItemFactory.SetItemProperty(this, ITEM_PROPERTY_START_ENABLED, CUtlText(kStartOff));
}

void CItemTBeam::RemoveInputConnection(CEditorItemConnection* connection)
{
    CEditorItemBase::RemoveInputConnection(connection);
    // The type test keeps the removal of a polarity link from switching on a beam that has no
    // standard inputs and was set to start off. The link is read after the base call, so it must
    // outlive that call.
    if (connection->GetType() == CONNECTION_STANDARD && CountInputsOfType(CONNECTION_STANDARD) == 0)
        g_EditorItemFactory.SetItemProperty(this, ITEM_PROPERTY_START_ENABLED, CUtlText(kStartOn));
}

// ---- Export ------------------------------------------------------------------------------------

// An emitter whose definition lacks the property does not carry it, and
// setting it changes nothing.
void CItemTBeam::PrepareForExport()
{
    SetPropertyInt(ITEM_PROPERTY_CONNECTION_COUNT_POLARITY, CountInputsOfType(CONNECTION_TBEAM_POLARITY), true);
}

int CItemTBeam::GetCenterInstanceIndex() const
{
    return IsOnQuindleableSurface() ? kQuindleableWallInstance : kPlainWallInstance;
}

void CItemTBeam::ExportInstance(CExportCounts* counts, CUtlText* output)
{
    CEditorItemBase::ExportInstance(counts, output);
    ExportItemInstanceAtVoxelCenter(this, counts, output, GetCenterInstanceIndex());
}

// ---- The beam preview --------------------------------------------------------------------------

int CItemTBeam::GetBeamLength() const
{
    IntVector3D last;
    g_VoxelTestChamber.TraceItemToObstruction(const_cast<CItemTBeam*>(this), &last, COLLIDE_BARRIERS_AND_BRIDGES,
                                              false);
    // Rounding guards against float error: a distance of 2.9999 must count as 3, not 2. A beam
    // blocked at once gives 0 and still shows the half-voxel tail.
    return RoundHalfAwayFromZero(Vec3Length(ToQVector3D(last) - GetPosition()));
}

void CItemTBeam::DrawSecondPass()
{
    const IEditorViewServices* viewport = FindEditorViewport();
    if (!viewport || (viewport->GetRenderPassBits() & PASS_BIT_NORMAL) == 0)
        return;
    const bool on = GetPropertyValue(ITEM_PROPERTY_START_ENABLED).EqualsCString(kStartOn);
    const bool reversed = GetPropertyValue(ITEM_PROPERTY_START_REVERSED).EqualsCString("1");
    const bool selected = m_nSelectionState != kItemNotSelected;
    const QVector3D up = ToQVector3D(m_UpVector);
    const QVector3D forward = ToQVector3D(m_ForwardVector);
    const QVector3D start = GetPosition() + QVector3D(0.5f, 0.5f, 0.5f) - up * kStrandStartSink;
    // For a length of 3 this is 6 * 3 + 3 = 21 segments, which reach 3.5 voxels from the start
    // point.
    const int segments = kSegmentsPerVoxel * GetBeamLength() + kSegmentsPastTheEnd;

    if (!on)
    {
        DrawStrandSet(start, up, forward, segments, {kOuterStrandRadius, kOffWidth, Pick(kOffColours, reversed)});
        return;
    }
    const int alpha = selected ? kSelectedAlpha : kAlpha;
    const float base = float(selected ? kSelectedBaseWidth : kBaseWidth);
    // The cast truncates: an unselected beam at zoom fraction 0.5 gets 5 - 1.5 = 3.5, so 3. For
    // fractions from 0 to 1 the width stays at 2 or more, which keeps the outer strands drawn as
    // quads.
    const int width = int(base - kWidthLostAtFarthestZoom * viewport->GetZoomFraction());
    DrawStrandSet(start, up, forward, segments,
                  {kOuterStrandRadius, width, WithAlpha(Pick(kOnColours, reversed), alpha)});
    DrawStrandSet(start, up, forward, segments,
                  {kInnerStrandRadius, kInnerWidth, WithAlpha(Pick(kInnerColours, reversed), alpha - kInnerAlphaDrop)});
}
