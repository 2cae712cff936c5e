// The map source document of the chamber: header, world block, the items'
// entities and footer, and writing it to a file.
#include <stdint.h>
#include <string.h>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/brushwinding.h"
#include "cellwright/export/exportfilebuffer.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/kmxtext.h"
#include "cellwright/export/voxelsolid.h"
#include "cellwright/export/worldsolids.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemlog.h"
#include "cellwright/items/keptexportmemory.h"
#include "foundation/profilescope.h"

namespace {

CUtlText BuildHeader()
{
    CUtlText text;
    AppendKMXLine(text, 0, "versioninfo");
    AppendKMXLine(text, 0, "{");
    AppendKMXKeyValue(text, 1, "editorversion", "400");
    AppendKMXKeyValue(text, 1, "editorbuild", "5304");
    AppendKMXKeyValue(text, 1, "mapversion", "1");
    AppendKMXKeyValue(text, 1, "formatversion", "100");
    AppendKMXKeyValue(text, 1, "prefab", "0");
    AppendKMXLine(text, 0, "}");
    AppendKMXLine(text, 0, "visgroups");
    AppendKMXLine(text, 0, "{");
    AppendKMXLine(text, 0, "}");
    AppendKMXLine(text, 0, "viewsettings");
    AppendKMXLine(text, 0, "{");
    AppendKMXKeyValue(text, 1, "bSnapToGrid", "1");
    AppendKMXKeyValue(text, 1, "bShowGrid", "1");
    AppendKMXKeyValue(text, 1, "bShowLogicalGrid", "0");
    AppendKMXKeyValue(text, 1, "nGridSpacing", "16");
    AppendKMXKeyValue(text, 1, "bShow3DGrid", "0");
    AppendKMXLine(text, 0, "}");
    return text;
}

CUtlText BuildFooter()
{
    CUtlText text;
    AppendKMXLine(text, 0, "cameras");
    AppendKMXLine(text, 0, "{");
    AppendKMXKeyValue(text, 1, "activecamera", "-1");
    AppendKMXLine(text, 0, "}");
    AppendKMXLine(text, 0, "cordons");
    AppendKMXLine(text, 0, "{");
    AppendKMXKeyValue(text, 1, "active", "0");
    AppendKMXLine(text, 0, "}");
    return text;
}

bool HasPaintSplatItems()
{
    CUtlDynArray<CEditorItemBase*> splats;
    g_EditorItemFactory.CollectItemsOfType("ITEM_PAINT_SPLAT", splats);
    return splats.Count() > 0;
}

void AppendWorldOpening(CVoxelTestChamber& chamber, CUtlText& out)
{
    CUtlText id;
    id.AssignFormatted("%u", unsigned(chamber.AllocateExportID()));
    CUtlText paint;
    paint.AssignFormatted("%d", HasPaintSplatItems() ? 1 : 0);
    AppendKMXLine(out, 0, "world");
    AppendKMXLine(out, 0, "{");
    AppendKMXKeyValue(out, 1, "id", id);
    AppendKMXKeyValue(out, 1, "mapversion", "1");
    AppendKMXKeyValue(out, 1, "classname", "worldspawn");
    AppendKMXKeyValue(out, 1, "detailmaterial", "detail/detailsprites");
    AppendKMXKeyValue(out, 1, "detailbrushcomp", "detail.brushcomp");
    AppendKMXKeyValue(out, 1, "maxblobcount", "250");
    AppendKMXKeyValue(out, 1, "maxpropscreenwidth", "-1");
    AppendKMXKeyValue(out, 1, "skyname", "sky_black_nofog");
    AppendKMXKeyValue(out, 1, "paintinmap", paint);
}

bool IsGooTopSurface(const CVoxelTestChamber& chamber, const IntVector3D& voxel)
{
    return chamber.IsInBounds(voxel) && chamber.CellAt(voxel).gooState == kGooTop;
}

// Goo items standing on goo surfaces at more than one height make every goo
// volume of the export take the cheaper surface.
bool AreGooItemsAtMixedLevels(const CVoxelTestChamber& chamber, const CUtlDynArray<CEditorItemBase*>& gooItems)
{
    bool seen = false;
    int previousZ = 0;
    for (int i = 0; i < gooItems.Count(); ++i)
    {
        const IntVector3D& voxel = gooItems[i]->GetVoxelPosition();
        if (!IsGooTopSurface(chamber, voxel))
            continue;
        if (seen && voxel.z != previousZ)
            return true;
        seen = true;
        previousZ = voxel.z;
    }
    return false;
}

// The lowest open voxel of the column below the top one; a voxel below the
// chamber counts as solid.
IntVector3D GooBottom(const CVoxelTestChamber& chamber, const IntVector3D& top)
{
    IntVector3D voxel = top;
    while (!chamber.IsSolid(voxel))
        --voxel.z;
    ++voxel.z;
    return voxel;
}

void ExportGooVolumes(CVoxelTestChamber& chamber, CUtlText* output)
{
    static CKeptExportList<CEditorItemBase*> s_GooItems;
    CUtlDynArray<CEditorItemBase*>& gooItems = s_GooItems.Emptied();
    g_EditorItemFactory.CollectItemsOfType(CUtlText::Borrowed("ITEM_GOO"), gooItems);
    if (gooItems.Count() == 0)
        return;
    const bool mixedLevels = AreGooItemsAtMixedLevels(chamber, gooItems);
    CExportCounts& counts = *g_ExportStats.CountsAt(gooItems[0]->GetDefinition()->index);
    const IntVector3D& size = chamber.ChamberSize();
    for (int x = 0; x < size.x; ++x)
        for (int y = 0; y < size.y; ++y)
            for (int z = 0; z < size.z; ++z)
            {
                const IntVector3D top(x, y, z);
                if (IsGooTopSurface(chamber, top))
                    ExportGooSolid(top, GooBottom(chamber, top), true, mixedLevels, counts, output);
            }
}

// The voxels of the world block's range (the chamber and the ring around
// it) that some item is embedded in, gathered in one pass over the items'
// voxels: asking every item for every exposed voxel made the world block
// cost items times voxels.
class CEmbeddedVoxels
{
public:
    explicit CEmbeddedVoxels(const CEditorItemFactory& factory)
    {
        memset(m_Bits, 0, sizeof(m_Bits));
        for (int i = 0; i < factory.GetItemCount(); ++i)
        {
            const CUtlDynArray<ItemVoxel_t>& voxels = factory.GetItem(i)->GetOccupiedVoxelsAsComputed();
            for (int k = 0; k < voxels.Count(); ++k)
                if (voxels[k].embedded && IsInRange(voxels[k].position))
                    m_Bits[BitOf(voxels[k].position) / 64] |= uint64_t(1) << (BitOf(voxels[k].position) % 64);
        }
    }
    // The voxel lies in the range; an item is embedded there.
    bool Contains(const IntVector3D& voxel) const { return (m_Bits[BitOf(voxel) / 64] >> (BitOf(voxel) % 64)) & 1; }

private:
    static constexpr int kSide = kVoxelGridCells + 1;  // -1 to 25 on each axis
    static bool IsInRange(const IntVector3D& voxel)
    {
        return voxel >= IntVector3D(-1, -1, -1) && voxel < IntVector3D(kSide - 1, kSide - 1, kSide - 1);
    }
    static int BitOf(const IntVector3D& voxel) { return ((voxel.x + 1) * kSide + voxel.y + 1) * kSide + voxel.z + 1; }

    uint64_t m_Bits[(kSide * kSide * kSide + 63) / 64];
};

// A chunk and the largest piece a writer appends without a block builder,
// so that the streamed text seldom grows.
constexpr int kStreamTextCapacity = 2 * kKMXStreamChunk;

// The length of the last document built whole into one text: the next is
// most likely about as long, so the text is given that room at once. A
// text grown by doubling copies itself at each step, and a large document's
// last step asks for a block so large that the allocator maps fresh memory
// for it on every export.
int g_nLastDocumentLength = 0;

void ReserveForDocument(CUtlText& text)
{
    // A streamed text never holds more than a chunk.
    if (g_nLastDocumentLength > 0 && !IsKMXTextStreamed(text))
        text.Reserve(text.Size() + g_nLastDocumentLength + g_nLastDocumentLength / 16 + 1);
}

void NoteDocumentLength(const CUtlText& text, int length)
{
    if (!IsKMXTextStreamed(text))
        g_nLastDocumentLength = length;
}

void LogCannotWrite(const CUtlText& path)
{
    CUtlText piece("Can't write file");
    piece.AppendText(path);
    LogItemMessage({piece.Text()});
}

}  // namespace

const CUtlText& CVoxelTestChamber::KMXHeader()
{
    static const CUtlText header = BuildHeader();
    return header;
}

const CUtlText& CVoxelTestChamber::KMXFooter()
{
    static const CUtlText footer = BuildFooter();
    return footer;
}

void CVoxelTestChamber::GetKMXExportString(CUtlText* output)
{
    PANELKIT_PROFILE_SCOPE("CVoxelTestChamber::GetKMXExportString");
    ResetMapExportState(g_ExportStats);
    StartCompiledSidesPass();
    ResetExportIDs();
    RestartExtraFaceIDs();
    const int startLength = output ? output->CharCount() : 0;
    if (output)
    {
        ReserveForDocument(*output);
        output->AppendText(KMXHeader());
    }
    KMXWorld(output);
    g_EditorItemFactory.ExportItemsToKMX(output);
    if (output)
    {
        output->AppendText(KMXFooter());
        NoteDocumentLength(*output, output->CharCount() - startLength);
    }
}

void CVoxelTestChamber::KMXWorld(CUtlText* output)
{
    PANELKIT_PROFILE_SCOPE("CVoxelTestChamber::KMXWorld");
    CollectSmallGridItems(*this);
    if (output)
        AppendWorldOpening(*this, *output);
    // The ring just outside the chamber counts as solid, so every open
    // voxel gets its shell. What the chamber's ShouldExportVoxelBrush
    // answers, with the items' embedded voxels gathered once.
    const CEmbeddedVoxels embedded(g_EditorItemFactory);
    const IntVector3D& size = ChamberSize();
    for (int x = -1; x <= size.x; ++x)
        for (int y = -1; y <= size.y; ++y)
            for (int z = -1; z <= size.z; ++z)
                if (IsExposedSolid(IntVector3D(x, y, z)) && !embedded.Contains(IntVector3D(x, y, z)))
                    WriteKMXVoxelSolid(x, y, z, g_ExportStats.world, output);
    g_EditorItemFactory.ExportWorldSolidsForItems(output);
    ExportGooVolumes(*this, output);
    if (output)
        AppendKMXLine(*output, 0, "}");
}

bool CVoxelTestChamber::ExportFile(const char* path)
{
    PANELKIT_PROFILE_SCOPE("CVoxelTestChamber::ExportFile");
    CExportFileBuffer file;
    file.m_Path = path;
    LogItemMessage({"CVoxelTestChamber::Export KMX", file.m_Path.Text(), "..."});
    if (!file.Probe() || !file.m_Buffer.IsValid())
    {
        LogCannotWrite(file.m_Path);
        return false;
    }
    {
        // The document goes to the file a chunk at a time as it is built: a
        // chunk, a block and a little more is all of it ever held.
        CUtlText document(0, kStreamTextCapacity);
        const CKMXTextStream stream(document, file);
        GetKMXExportString(&document);
        file.Drain(document);
    }
    const IntVector3D& size = ChamberSize();
    CUtlText sizeText;
    sizeText.AssignFormatted("(%g,%g,%g)", double(size.x), double(size.y), double(size.z));
    LogItemMessage({"CVoxelTestChamber::Export KMX success, chamber size:", sizeText.Text()});
    // The success line tells that the document was built; a file that then
    // cannot take it is a failure all the same.
    if (!file.Write())
    {
        LogCannotWrite(file.m_Path);
        return false;
    }
    return true;
}
