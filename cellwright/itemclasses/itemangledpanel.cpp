#include "cellwright/itemclasses/itemangledpanel.h"

#include "cellwright/core/immdraw.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportsolid.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/kmxtext.h"
#include "cellwright/export/worldsolids.h"
#include "cellwright/itemclasses/brushentitykeys.h"
#include "cellwright/items/editoritemfactory.h"
#include "foundation/strtools.h"

namespace {

// TestChamberEdit answers only traces that ask for panels.
constexpr int kAnchorFlagPanels = 1;
// The pick name of a face whose normal points up; the ledge is a floor.
constexpr unsigned int kFloorFacePickName = 2;

const char* const kOpenAnimations[kAngledPanelAngleCount] = {
    "ramp_90_deg_open",
    "ramp_60_deg_open",
    "ramp_45_deg_open",
    "ramp_30_deg_open",
};

// Width, height and thickness of the tile brush, in map units.
const IntVector3D& PanelBrushSize()
{
    static const IntVector3D size(kVoxelUnits, kVoxelUnits, 2);
    return size;
}

bool IsKnownAngle(int angle) { return angle >= 0 && angle < kAngledPanelAngleCount; }

QVector3D HalvedFloat(const IntVector3D& v) { return ToQVector3D(v) * 0.5f; }

void AppendKeyLine(CUtlText& out, const char* key, const char* value) { AppendKMXKeyValue(out, 1, key, value); }

// The keys of the tile brush entity, before its parent and origin.
void AppendPanelBrushKeys(CUtlText& out)
{
    static const char* const kLightingKeys[][2] = {
        {"_minlight", "0"},
        {"disableshadowdepth", "0"},
        {"drawinfastreflection", "0"},
        {"shadowdepthnocache", "0"},
    };
    for (const auto& key : kLightingKeys)
        AppendKeyLine(out, key[0], key[1]);
    AppendBrushEntityKeys(out, kTileBrushKeys);
}

// "OnMapSpawn" "<top><sep>SetParentAttachmentMaintainOffset<sep>panel_attach<sep>0.1<sep>-1"
CUtlText FormatParentingOutput(const CUtlText& brushName)
{
    const CUtlText& separator = GetConnectionFieldSeparator();
    CUtlText value = brushName;
    static const char* const kFields[] = {"SetParentAttachmentMaintainOffset", "panel_attach", "0.1", "-1"};
    for (const char* field : kFields)
    {
        value.AppendText(separator);
        value.AppendText(CUtlText(field));
    }
    CUtlText line("\"OnMapSpawn\" \"");
    line.AppendText(value);
    line.AppendText(CUtlText("\""));
    return line;
}

}  // namespace

// ---- Properties ------------------------------------------------------------------------

int CItemAngledPanel::GetAngle() const
{
    return static_cast<int>(V_ParseInt64(GetPropertyValue(ITEM_PROPERTY_ANGLED_PANEL_TYPE).Text()));
}

void CItemAngledPanel::UpdateQuindleableProperty()
{
    SetPropertyValue(ITEM_PROPERTY_QUINDLEABLE, CUtlText(IsOnQuindleableSurface() ? "1" : "0"), false);
}

void CItemAngledPanel::UpdateAnimationProperty()
{
    const int angle = GetAngle();
    const int entry = IsKnownAngle(angle) ? angle : kAngledPanel45Degrees;
    SetPropertyValue(ITEM_PROPERTY_ANGLED_PANEL_ANIMATION, CUtlText(kOpenAnimations[entry]), false);
}

void CItemAngledPanel::RecordStartDeployed(const char* value)
{
    g_EditorItemFactory.SetItemProperty(this, ITEM_PROPERTY_START_DEPLOYED, CUtlText(value));
}

void CItemAngledPanel::OnPropertyChanged(int property, const CUtlText&, const CUtlText&)
{
    if (property == ITEM_PROPERTY_ANGLED_PANEL_TYPE)
        UpdateAnimationProperty();
}

void CItemAngledPanel::OnCreated() { UpdateQuindleableProperty(); }

void CItemAngledPanel::OnSurfaceChanged() { UpdateQuindleableProperty(); }

void CItemAngledPanel::OnMoved(const IntVector3D&, const QVector3D&, const IntVector3D&, const IntVector3D&,
                               const QVector3D&, const IntVector3D&)
{
    UpdateQuindleableProperty();
}

// ---- Connections and errors -----------------------------------------------------------------

// A panel something drives starts retracted; a saved chamber keeps the
// state it was saved with.
void CItemAngledPanel::AddInputConnection(CEditorItemConnection* connection, bool fromFile)
{
    CEditorItemBase::AddInputConnection(connection, fromFile);
    if (!fromFile && GetInputCount() == 1)
        RecordStartDeployed("0");
}

void CItemAngledPanel::RemoveInputConnection(CEditorItemConnection* connection)
{
    CEditorItemBase::RemoveInputConnection(connection);
    if (GetInputCount() == 0)
        RecordStartDeployed("1");
}

// The panel's arm sits in the wall, so only goo filling the panel's own
// voxel drowns it.
void CItemAngledPanel::UpdateErrorState()
{
    CEditorItemBase::UpdateErrorState();
    if (!g_VoxelTestChamber.IsGooFilled(m_VoxelPosition))
        SetErrorFlag(ITEM_ERROR_IN_GOO, false);
}

bool CItemAngledPanel::IsStandardItem() { return false; }

// ---- Model, ledge and occupied voxels ---------------------------------------------------------

int CItemAngledPanel::GetModelIndex() const
{
    int row = kAngledPanelRowDeployed;
    if (GetPropertyValue(ITEM_PROPERTY_START_DEPLOYED).EqualsCString("0"))
        row = kAngledPanelRowRetracted;
    else if (GetPropertyValue(ITEM_PROPERTY_QUINDLEABLE).EqualsCString("1"))
        row = kAngledPanelRowDeployedOnQuindleable;
    const int angle = GetAngle();
    return row * kAngledPanelAngleCount + (IsKnownAngle(angle) ? angle : kAngledPanel45Degrees);
}

bool CItemAngledPanel::IsLedgePanel() const
{
    return m_ForwardVector.z == -1 && !g_VoxelTestChamber.IsSolid(m_VoxelPosition + IntVector3D(0, 0, 1)) &&
           GetAngle() == kAngledPanel90Degrees;
}

// The ledge is the floor of the voxel above the panel's.
bool CItemAngledPanel::TestChamberEdit(const IntVector3D&, const IntVector3D& voxelBehind, float* distance,
                                       int flags)
{
    if (distance)
        *distance = 0.0f;
    return IsLedgePanel() && voxelBehind == m_VoxelPosition && (flags & kAnchorFlagPanels) != 0;
}

// A retracted panel is out of the way of physics objects.
void CItemAngledPanel::RefreshOccupiedVoxels() { RefreshDeployableVoxels(); }

// ---- Drawing ----------------------------------------------------------------------------

// Still, in the pose of the chosen model, and without the facing turn.
void CItemAngledPanel::DrawModel() { DrawStillModel(GetModelIndex()); }

// While an item that may stand on panels is selected, the ledge answers
// picks as the floor of the voxel above.
void CItemAngledPanel::DrawWhileEditing()
{
    const CEditorItemBase* selected = g_EditorItemFactory.GetSelectedItem();
    if (!selected || !selected->GetDefinition() || !selected->GetDefinition()->canAnchorOnBarriers ||
        !IsLedgePanel())
        return;
    const QVector3D r = HalvedFloat(GetRightVector());
    const QVector3D u = HalvedFloat(m_UpVector);
    const QVector3D c = ToQVector3D(m_VoxelPosition) + QVector3D(0.5f, 0.5f, 1.0f);

    ImmDraw_LoadName(RENDER_NAME_ITEM_SURFACE);
    ImmDraw_PushName(kFloorFacePickName);
    ImmDraw_PushName(static_cast<unsigned int>(m_VoxelPosition.x));
    ImmDraw_PushName(static_cast<unsigned int>(m_VoxelPosition.y));
    ImmDraw_PushName(static_cast<unsigned int>(m_VoxelPosition.z + 1));
    ImmDraw_Begin(IMMDRAW_QUAD, 1);
    ImmDraw_Vertex(c + u + r);
    ImmDraw_Vertex(c + u - r);
    ImmDraw_Vertex(c - u - r);
    ImmDraw_Vertex(c - u + r);
    ImmDraw_End();
    for (int i = 0; i < 4; ++i)
        ImmDraw_PopName();
}

// ---- Export -------------------------------------------------------------------------------

void CItemAngledPanel::ExportInstance(CExportCounts* counts, CUtlText* output)
{
    ExportItemInstance(this, counts, output, 0);
    if (m_pDefinition && m_pDefinition->type.EqualsCString(kAngledPanelItemType))
        ExportPanelSurface(counts, output);
}

void CItemAngledPanel::ExportPanelSurface(CExportCounts* counts, CUtlText* output)
{
    const IntVector3D& n = m_UpVector;
    const int face = OrientationFromNormal(n);
    const IntVector3D wall = m_VoxelPosition - n;
    const IntVector3D centre =
        wall * kVoxelUnits + n * kHalfVoxelUnits + IntVector3D(kHalfVoxelUnits, kHalfVoxelUnits, kHalfVoxelUnits);
    const bool quindleable = g_VoxelTestChamber.IsQuindleable(m_VoxelPosition, face);
    const CUtlText material = CVoxelTestChamber::GetFaceMaterial(face, quindleable, WALL_TILE_GRID_DEFAULT);

    // The brush's front takes the id of the wall face it covers.
    CExportSolid brush(output);
    GenerateEmbeddingHullSolid(centre, n, GetFaceUpVector(n), PanelBrushSize(), material, wall, brush);

    // The names and the origin go only into the text; the counting pass,
    // on every tick, makes none of them.
    CUtlText brushName;
    CUtlText armsName;
    CUtlText origin;
    if (output)
    {
        const CUtlText baseName = KMXEntityName(m_pDefinition ? m_pDefinition->targetName : CUtlText(), m_nID);
        brushName = baseName + "_panel_top";
        armsName = baseName + "-model_arms";
        origin = KMXIntVectorKeyValue(CUtlText("origin"), centre, 1);
    }

    WriteKMXEntityHeader("func_brush", brushName, counts, output);
    if (output)
    {
        AppendPanelBrushKeys(*output);
        AppendKeyLine(*output, "parentname", armsName.Text());
        output->AppendText(origin);
    }
    brush.Export(*counts, output);
    if (output)
        AppendKMXLine(*output, 0, "}");

    WriteKMXEntityHeader("logic_auto", "", counts, output);
    if (output)
    {
        AppendKeyLine(*output, "spawnflags", "1");
        output->AppendText(origin);
        AppendKMXLine(*output, 1, "connections");
        AppendKMXLine(*output, 0, "{");
        AppendKMXLine(*output, 2, FormatParentingOutput(brushName).Text());
        AppendKMXLine(*output, 0, "}");
        AppendKMXLine(*output, 0, "}");
    }
}
