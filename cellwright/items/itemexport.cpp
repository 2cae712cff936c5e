// What every item writes into the map source unless its class writes more,
// through the writers the map export installs.
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/itemdefaultexport.h"

namespace {

// While this is null, the three export methods below write nothing and report nothing.
IItemDefaultExport* g_pItemDefaultExport = nullptr;

}  // namespace

// The pointer is stored as given and never deleted here, so the writers must outlive their use or
// be replaced with null first.
void SetItemDefaultExport(IItemDefaultExport* writers) { g_pItemDefaultExport = writers; }

void CEditorItemBase::PrepareForExport() {}

void CEditorItemBase::FinishExport() {}

bool CEditorItemBase::SpansVoxelFace(const IntVector3D& voxel, const IntVector3D& dir) const
{
    // Both parts must match: an item in the same voxel with another up vector does not span this
    // face.
    return m_VoxelPosition == voxel && m_UpVector == dir;
}

void CEditorItemBase::ExportInstance(CExportCounts* counts, CUtlText* output)
{
    if (g_pItemDefaultExport)
        g_pItemDefaultExport->ExportItem(*this, counts, output);
}

void CEditorItemBase::ExportOverlays(CExportCounts* counts, CUtlText* output)
{
    if (g_pItemDefaultExport)
        g_pItemDefaultExport->ExportItemOverlays(*this, counts, output);
}

void CEditorItemConnectionAntLine::Export(CExportCounts* counts, CUtlText* output)
{
    if (g_pItemDefaultExport)
        g_pItemDefaultExport->ExportAntLine(*this, counts, output);
}
