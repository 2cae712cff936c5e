/*
 * Collects primitives in rows and draws a whole row as one immediate-mode batch. AddPrimitive
 * hands out a record for the caller to fill, and flushes the row first when one more record would
 * pass the index limit. FlushAll draws whatever is left through the Flush of the derived class,
 * which sends plain coloured quads or triangles, or textured squares whose row number is the
 * texture to bind. Each Flush ends by releasing its row, so record pointers must not be kept past
 * it.
 */
#include "cellwright/core/batchgeometry.h"

#include "cellwright/core/immdraw.h"
#include "cellwright/core/viewservices.h"

namespace {

ImmDrawPackedVertex PackedVertex(const QVector3D& position, const ColorRGBA& colour, float s, float t)
{
    // t is flipped as ImmDraw_TexCoord2f flips it.
    return ImmDrawPackedVertex{{position.x, position.y, position.z}, CImmDrawState::PackColor(colour), {s, 1.0f - t}};
}

// The record's four triangles fanned around the middle of its corner 0 to
// corner 2 diagonal, each corner, the next corner, then the middle.
void PackSquareFan(const BatchPrimitive& record, ImmDrawPackedVertex fan[12])
{
    // For a parallelogram this midpoint is the centre of the square.
    const QVector3D centre = (record.vertices[0] + record.vertices[2]) * 0.5f;
    const ImmDrawPackedVertex middle = PackedVertex(centre, record.centerColor, 0.5f, 0.5f);
    ImmDrawPackedVertex corners[4];
    for (int corner = 0; corner < 4; ++corner)
        corners[corner] = PackedVertex(record.vertices[corner], record.colors[corner], record.texcoords[corner][0],
                                       record.texcoords[corner][1]);
    for (int corner = 0; corner < 4; ++corner)
    {
        fan[3 * corner] = corners[corner];
        // The remainder closes the fan: corner 3 fills entries 9 to 11 with corner 3, corner 0 and
        // the middle.
        fan[3 * corner + 1] = corners[(corner + 1) % 4];
        fan[3 * corner + 2] = middle;
    }
}

}  // namespace

BatchPrimitive::BatchPrimitive() : texcoords{}, colors{kWhite, kWhite, kWhite, kWhite}, centerColor(kWhite) {}

CBatchGeometry::CBatchGeometry(int indicesPerPrimitive) : m_nIndicesPerPrimitive(indicesPerPrimitive)
{
    m_Rows.SetCount(1);
}

BatchPrimitive* CBatchGeometry::AddPrimitive(int row)
{
    if (row < 0)
        return nullptr;
    if (row >= m_Rows.Count())
    {
        m_Rows.SetCount(row + 1);
        // The count is read again because the rows may have failed to grow.
        if (row >= m_Rows.Count())
            return nullptr;
    }
    // Tested with the new record counted in: at 12 indices each, a row holding 10 records is
    // flushed if 132 exceeds the limit.
    if (m_nIndicesPerPrimitive * (m_Rows[row].Count() + 1) > kMaxIndicesPerFlush)
        Flush(row);
    // The count is read afresh, since the flush above may have changed it.
    if (!m_Rows.SetBatchPrimitiveCount(row, m_Rows[row].Count() + 1))
        return nullptr;
    return &m_Rows[row].Tail();
}

void CBatchGeometry::FlushColouredRow(int row, uint32_t mode, int corners)
{
    if (!IsValidRow(row))
        return;
    const Row& records = m_Rows[row];
    {
        // The inner block ends the batch's life before the row it reads from is released.
        CImmDrawBatch batch(mode, records.Count());
        for (int i = 0; i < records.Count(); ++i)
        {
            for (int corner = 0; corner < corners; ++corner)
                batch.Vertex(records[i].vertices[corner], records[i].colors[corner]);
        }
    }
    ReleaseRow(row);
}

void CBatchGeometry::FlushAll()
{
    for (int row = 0; row < m_Rows.Count(); ++row)
    {
        if (!m_Rows[row].IsEmpty())
            Flush(row);
    }
}

void CBatchGeometryQuadPrivate::Flush(int row)
{
    FlushColouredRow(row, IMMDRAW_QUAD, 4);
}

void CBatchGeometryTrianglePrivate::Flush(int row)
{
    FlushColouredRow(row, IMMDRAW_TRI, 3);
}

// Twelve indices are four triangles of three corners. Without view services the single row from
// the base constructor remains, and AddPrimitive adds others on demand.
CBatchGeometrySurfaceTexturePrivate::CBatchGeometrySurfaceTexturePrivate() : CBatchGeometry(12)
{
    if (const IEditorViewServices* viewport = GetEditorViewServices())
        m_Rows.SetCount(viewport->GetTextureCacheCount());
}

void CBatchGeometrySurfaceTexturePrivate::Flush(int row)
{
    if (!IsValidRow(row))
        return;
    const Row& records = m_Rows[row];
    ImmDraw_Enable(IMMDRAW_TEXTURE_2D);
    ImmDraw_BindTexture(IMMDRAW_TEXTURE_2D, row);
    {
        CImmDrawBatch batch(IMMDRAW_TRI, 4 * records.Count());
        ImmDrawPackedVertex fan[12];
        for (int i = 0; i < records.Count(); ++i)
        {
            PackSquareFan(records[i], fan);
            batch.PackedVertices(fan, 12);
        }
    }
    // As after the last middle vertex.
    if (!records.IsEmpty())
    {
        // Leaves the current colour and texture coordinate as drawing vertex by vertex would. It
        // reads the last record, so it has to come before ReleaseRow.
        ImmDraw_Color4ubv(records[records.Count() - 1].centerColor);
        ImmDraw_TexCoord2f(0.5f, 0.5f);
    }
    ImmDraw_Disable(IMMDRAW_TEXTURE_2D);
    ReleaseRow(row);
}
