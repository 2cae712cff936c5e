// Index generation for dynamic meshes: how many 16-bit indices a primitive
// kind needs for a number of vertices, and the generators that write them.
// Only whole primitives are indexed, so no index names a vertex that was
// never written.
#pragma once

#include <stdint.h>

enum class MeshPrimitive
{
    Lines,
    Triangles,
    Quads,  // drawn as two triangles each
    LineStrip,
    LineLoop,
    Polygon,  // a triangle fan
};

// Indices for the whole primitives of vertexCount vertices: line strip
// 2v - 2, line loop 2v, polygon 3v - 6, quads 6 per whole quad, lines and
// triangles one per vertex of a whole primitive; never negative.
int MeshIndexCount(MeshPrimitive primitive, int vertexCount);

// Each writes indexCount indices for vertices counted from firstVertex, and
// nothing when out is null.
// f, f+1, ..., f+n-1.
void GenerateSequentialIndices(uint16_t* out, int indexCount, int firstVertex);
// Per quad a = f + 4q: a, a+1, a+2, a, a+2, a+3.
void GenerateQuadIndices(uint16_t* out, int indexCount, int firstVertex);
// A fan: per triangle i = 1 .. n/3: f, f+i, f+i+1.
void GeneratePolygonIndices(uint16_t* out, int indexCount, int firstVertex);
// Per segment i = 0 .. n/2-1: f+i, f+i+1.
void GenerateLineStripIndices(uint16_t* out, int indexCount, int firstVertex);
// The closing segment first (f+n/2-1, f), then f+i-1, f+i for i = 1 .. n/2-1.
void GenerateLineLoopIndices(uint16_t* out, int indexCount, int firstVertex);
// The generator of the kind.
void GenerateMeshIndices(MeshPrimitive primitive, uint16_t* out, int indexCount, int firstVertex);
