// Batched geometry: drawing code collects many coloured or textured quads
// and triangles as records in rows, and each row is drawn as one batch of
// the immediate drawing layer. A batch lives on the stack of one drawing
// routine: filled through AddPrimitive, drawn with FlushAll, destroyed.
#pragma once

#include <stdint.h>

#include "cellwright/core/editorconstants.h"
#include "cellwright/core/editorvector.h"
#include "foundation/utldynarray.h"

// One record of a row, filled by the caller.
struct BatchPrimitive
{
    QVector3D vertices[4];  // the triangle kind uses the first three
    float texcoords[4][2];  // (s, t) as given to ImmDraw_TexCoord2f; only the textured kind reads them
    ColorRGBA colors[4];
    ColorRGBA centerColor;  // only the textured kind reads it

    // Corners at the origin, every colour white, texture coordinates 0.
    BatchPrimitive();
};

static_assert(sizeof(BatchPrimitive) == 100, "a batch record is 100 bytes");

class CBatchGeometry
{
public:
    // A 16-bit index batch stays below this many indices.
    static constexpr int kMaxIndicesPerFlush = 32767;

    using Row = CUtlDynArray<BatchPrimitive>;

    // Draws every record of the row, then empties it and releases its memory.
    virtual void Flush(int row) = 0;

    // A fresh record at the end of the row. A row that would pass the index
    // limit is flushed first; a row beyond the row count is added (a texture
    // registered after the batch was built still gets its row). Null for a
    // negative row or when there is no memory for the record.
    BatchPrimitive* AddPrimitive(int row);
    // Flushes every row that holds records, in row order.
    void FlushAll();

    int RowCount() const { return m_Rows.Count(); }
    const Row& GetRow(int row) const { return m_Rows[row]; }
    // How many 16-bit indices one record costs when drawn.
    int IndicesPerPrimitive() const { return m_nIndicesPerPrimitive; }

protected:
    // One empty row.
    explicit CBatchGeometry(int indicesPerPrimitive);
    // Discards the records still in rows without drawing them.
    ~CBatchGeometry() = default;
    CBatchGeometry(const CBatchGeometry&) = delete;
    CBatchGeometry& operator=(const CBatchGeometry&) = delete;

    bool IsValidRow(int row) const { return m_Rows.IsValidIndex(row); }
    // Empties the row and releases its memory; a row over caller memory is
    // only emptied.
    void ReleaseRow(int row) { m_Rows[row].Purge(); }
    // Draws the row as one batch of that mode ("QUAD" or "TRI_"), each
    // record's first corners in their own colours, and releases it.
    void FlushColouredRow(int row, uint32_t mode, int corners);

    CUtlDynArray<Row> m_Rows;
    int m_nIndicesPerPrimitive;
};

// Coloured quads in row 0, each corner with its own colour.
class CBatchGeometryQuadPrivate final : public CBatchGeometry
{
public:
    CBatchGeometryQuadPrivate() : CBatchGeometry(6) {}
    void Flush(int row) override;
};

// Coloured triangles in row 0 (corners 0 to 2).
class CBatchGeometryTrianglePrivate final : public CBatchGeometry
{
public:
    CBatchGeometryTrianglePrivate() : CBatchGeometry(3) {}
    void Flush(int row) override;
};

// Textured quads, one row per texture index, each drawn as four triangles
// fanned around the middle of its corner 0 to corner 2 diagonal.
class CBatchGeometrySurfaceTexturePrivate final : public CBatchGeometry
{
public:
    // One row per entry of the viewport's texture cache.
    CBatchGeometrySurfaceTexturePrivate();
    void Flush(int row) override;
};
