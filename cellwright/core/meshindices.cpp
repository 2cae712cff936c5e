/*
 * Turns a primitive kind and a vertex count into the 16-bit index list that draws them.
 * MeshIndexCount gives the length a caller needs for its buffer, and GenerateMeshIndices passes
 * that same count on to the generator of the kind. The generators see only the index count and
 * work the number of primitives back out of it, so the two sides must keep the same formulas.
 */
#include "cellwright/core/meshindices.h"

namespace {

// Keeps a negative count out of the divisions and remainders, and lifts the strip and fan formulas
// to zero when there are too few vertices.
int AtLeastZero(int count) { return count > 0 ? count : 0; }

// The sum is cut to 16 bits, so vertex 65535 + 1 becomes index 0; callers must keep the last
// vertex at 65535 or below.
uint16_t Index(int firstVertex, int offset) { return uint16_t(firstVertex + offset); }

}  // namespace

int MeshIndexCount(MeshPrimitive primitive, int vertexCount)
{
    const int v = AtLeastZero(vertexCount);
    switch (primitive)
    {
    case MeshPrimitive::Lines: return v - v % 2;
    // Drops the vertices of an unfinished triangle: 8 - 8 % 3 = 6.
    case MeshPrimitive::Triangles: return v - v % 3;
    case MeshPrimitive::Quads: return 6 * (v / 4);
    // One vertex gives 0, and none would give -2 without the clamp.
    case MeshPrimitive::LineStrip: return AtLeastZero(2 * v - 2);
    case MeshPrimitive::LineLoop: return 2 * v;
    case MeshPrimitive::Polygon: return AtLeastZero(3 * v - 6);
    }
    // Reached only by a value that is none of the enumerators.
    return 0;
}

void GenerateSequentialIndices(uint16_t* out, int indexCount, int firstVertex)
{
    if (!out)
        return;
    for (int i = 0; i < indexCount; ++i)
        out[i] = Index(firstVertex, i);
}

void GenerateQuadIndices(uint16_t* out, int indexCount, int firstVertex)
{
    if (!out)
        return;
    // The division rounds down, so a remainder of indexCount leaves the end of the buffer
    // unwritten.
    for (int q = 0; q < indexCount / 6; ++q)
    {
        const int a = 4 * q;
        uint16_t* quad = out + 6 * q;
        quad[0] = Index(firstVertex, a);
        quad[1] = Index(firstVertex, a + 1);
        quad[2] = Index(firstVertex, a + 2);
        // The second triangle repeats the diagonal a, a+2 and keeps the winding of the first. With
        // firstVertex 8, quad 1 writes 12, 13, 14, 12, 14, 15.
        quad[3] = Index(firstVertex, a);
        quad[4] = Index(firstVertex, a + 2);
        quad[5] = Index(firstVertex, a + 3);
    }
}

void GeneratePolygonIndices(uint16_t* out, int indexCount, int firstVertex)
{
    if (!out)
        return;
    // Nine indices make three triangles over five vertices: (0,1,2), (0,2,3), (0,3,4) from vertex
    // 0.
    for (int i = 1; i <= indexCount / 3; ++i)
    {
        uint16_t* triangle = out + 3 * (i - 1);
        triangle[0] = Index(firstVertex, 0);
        triangle[1] = Index(firstVertex, i);
        triangle[2] = Index(firstVertex, i + 1);
    }
}

void GenerateLineStripIndices(uint16_t* out, int indexCount, int firstVertex)
{
    if (!out)
        return;
    for (int i = 0; i < indexCount / 2; ++i)
    {
        out[2 * i] = Index(firstVertex, i);
        out[2 * i + 1] = Index(firstVertex, i + 1);
    }
}

void GenerateLineLoopIndices(uint16_t* out, int indexCount, int firstVertex)
{
    const int segments = indexCount / 2;
    // The closing segment is written outside the loop, so a count below 2 has to stop here or two
    // indices would land in a buffer with no room for them.
    if (!out || segments < 1)
        return;
    // A loop has as many segments as vertices, so segments - 1 is the last vertex: 8 indices from
    // vertex 10 give (13,10), (10,11), (11,12), (12,13).
    out[0] = Index(firstVertex, segments - 1);
    out[1] = Index(firstVertex, 0);
    for (int i = 1; i < segments; ++i)
    {
        out[2 * i] = Index(firstVertex, i - 1);
        out[2 * i + 1] = Index(firstVertex, i);
    }
}

void GenerateMeshIndices(MeshPrimitive primitive, uint16_t* out, int indexCount, int firstVertex)
{
    switch (primitive)
    {
    case MeshPrimitive::Quads: GenerateQuadIndices(out, indexCount, firstVertex); return;
    case MeshPrimitive::Polygon: GeneratePolygonIndices(out, indexCount, firstVertex); return;
    case MeshPrimitive::LineStrip: GenerateLineStripIndices(out, indexCount, firstVertex); return;
    case MeshPrimitive::LineLoop: GenerateLineLoopIndices(out, indexCount, firstVertex); return;
    case MeshPrimitive::Lines:
    case MeshPrimitive::Triangles: GenerateSequentialIndices(out, indexCount, firstVertex); return;
    }
}
