/*
 * Draws a laser emitter's beam up to where a trace through the chamber ends, and ties the
 * emitter's start state to its input connections. Connecting and disconnecting write the start
 * property, and the drawing reads it back to choose a solid or a dashed beam. The beam's ends are
 * not stored but traced again at every draw, so they follow changes in the chamber.
 */
#include "cellwright/itemclasses/itemlaseremitter.h"

#include <cmath>
#include <initializer_list>

#include "cellwright/core/immdraw.h"
#include "cellwright/core/linedraw.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"

namespace {

// The offset definition's beam leaves this far off the face centre, against
// the forward vector.
constexpr float kOffsetBeamShift = 0.25f;
constexpr const char* kOffsetEmitterType = "ITEM_LASER_EMITTER_OFFSET";
// Dashes per voxel of an emitter that starts off.
constexpr float kDashesPerVoxel = 5.0f;
constexpr float kImpactHalfSize = 0.02f;

struct BeamStroke
{
    ColorRGBA colour;
    float width;
};

void DrawStroke(const QVector3D& start, const QVector3D& end, const ColorRGBA& colour, int width, bool dashed)
{
    if (dashed)
    {
        const QVector3D span = end - start;
        const float length = std::sqrt(span.x * span.x + span.y * span.y + span.z * span.z);
        // The dash count follows the length, so dashes keep about the same size: a beam 6 voxels
        // long gets 30.
        DrawSegmentedLine(start, end, colour, width, int(std::lround(length * kDashesPerVoxel)));
        return;
    }
    g_nLineWidth = width;
    // Widths below 2 are drawn as lines, wider ones as quads.
    ImmDraw_Begin(width < 2 ? IMMDRAW_LINE : IMMDRAW_QUAD, 1);
    EmitLineSegment(start, end, colour, colour, true);
    ImmDraw_End();
}

}  // namespace

CItemLaserEmitter::CItemLaserEmitter() { m_nHandlePosition = kHandlePositionFiveCentre; }

void CItemLaserEmitter::AddInputConnection(CEditorItemConnection* connection, bool fromFile)
{
    CEditorItemBase::AddInputConnection(connection, fromFile);
    // A chamber file already holds the start state its author chose.
    if (!fromFile && GetInputCount() == 1)
        g_EditorItemFactory.SetItemProperty(this, ITEM_PROPERTY_START_ENABLED, CUtlText("0"));
}

void CItemLaserEmitter::RemoveInputConnection(CEditorItemConnection* connection)
{
    CEditorItemBase::RemoveInputConnection(connection);
    // Losing the last input turns the emitter back on, as nothing is left to switch it.
    if (GetInputCount() == 0)
        g_EditorItemFactory.SetItemProperty(this, ITEM_PROPERTY_START_ENABLED, CUtlText("1"));
}

void CItemLaserEmitter::DrawSecondPass()
{
    const IEditorViewServices* viewport = FindEditorViewport();
    if (!viewport || (viewport->GetRenderPassBits() & PASS_BIT_NORMAL) == 0)
        return;
    // Just the exact text "0" counts as off; any other value draws a solid beam.
    const bool off = GetPropertyValue(ITEM_PROPERTY_START_ENABLED).EqualsCString("0");
    const float strength = m_nSelectionState != kItemNotSelected ? 1.0f : 0.5f;
    const QVector3D half(0.5f, 0.5f, 0.5f);
    const QVector3D up = ToQVector3D(m_UpVector);
    // The centre of the face the emitter stands on: position (2, 3, 4) with up (0, 0, 1) gives
    // (2.5, 3.5, 4).
    QVector3D start = GetPosition() + half - up * 0.5f;
    IntVector3D last;
    g_VoxelTestChamber.TraceItemToObstruction(this, &last, 0, false);
    // The far face of the last voxel the trace reports: (2, 3, 9) with the same up gives (2.5,
    // 3.5, 10).
    QVector3D end = ToQVector3D(last) + half + up * 0.5f;
    if (GetTypeName().EqualsCString(kOffsetEmitterType))
    {
        // Both ends move by the same amount, which keeps the beam parallel to up.
        const QVector3D shift = ToQVector3D(m_ForwardVector) * kOffsetBeamShift;
        start = start - shift;
        end = end - shift;
    }

    // The strokes are translucent and write no depth, so they do not hide what is drawn later; the
    // mask is put back at the end.
    ImmDraw_DepthMask(false);
    ImmDraw_PushMatrix();
    // The wide pale stroke goes first and the narrow red one over it. At strength 0.5 the widths 5
    // and 2 are cut to 2 and 1, so the red one becomes a line.
    const BeamStroke strokes[] = {{{255, 173, 163, uint8_t(int(145 * strength))}, 5.0f},
                                  {{206, 42, 42, uint8_t(int(205 * strength))}, 2.0f}};
    for (const BeamStroke& stroke : strokes)
        DrawStroke(start, end, stroke.colour, int(stroke.width * strength), off);

    const ColorRGBA impact{255, 69, 39, uint8_t(int(255 * strength))};
    const float d = kImpactHalfSize;
    g_nLineWidth = 5;
    ImmDraw_Begin(IMMDRAW_QUAD, 2);
    // The impact mark is two crossing diagonals of a small cube around the beam's end. Its width
    // stays 5 at either strength; only its alpha drops, from 255 to 127.
    EmitLineSegment(end - QVector3D(d, d, d), end + QVector3D(d, d, d), impact, impact, true);
    EmitLineSegment(QVector3D(end.x - d, end.y + d, end.z + d), QVector3D(end.x + d, end.y - d, end.z - d), impact,
                    impact, true);
    ImmDraw_End();
    ImmDraw_DepthMask(true);
    ImmDraw_PopMatrix();
}
