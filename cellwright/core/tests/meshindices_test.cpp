/*
 * Pins down how many 16-bit indices a run of vertices needs and which indices are written for it.
 * The first test covers counts, including vertices left over from an incomplete primitive and a
 * negative vertex count. The second sizes its buffer from the count and then compares the
 * generated pattern.
 */
#include "cellwright/core/meshindices.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(MeshIndices, CountsCoverOnlyWholePrimitives)
{
    struct Case
    {
        MeshPrimitive primitive;
        int vertices, indices;
    };
    // A quad is two triangles, so 7 vertices hold one whole quad and give 6 indices; a polygon is
    // a fan of n - 2 triangles, so 5 vertices give 9.
    const Case cases[] = {
        {MeshPrimitive::Lines, 4, 4},     {MeshPrimitive::Lines, 5, 4},      {MeshPrimitive::Triangles, 7, 6},
        {MeshPrimitive::Quads, 8, 12},    {MeshPrimitive::Quads, 7, 6},      {MeshPrimitive::Quads, 3, 0},
        {MeshPrimitive::LineStrip, 4, 6}, {MeshPrimitive::LineStrip, 0, 0},  {MeshPrimitive::LineLoop, 4, 8},
        {MeshPrimitive::Polygon, 5, 9},   {MeshPrimitive::Polygon, 2, 0},    {MeshPrimitive::Triangles, -3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MeshIndexCount(c.primitive, c.vertices), c.indices) << int(c.primitive) << ", " << c.vertices;
}

TEST(MeshIndices, GeneratorsWriteTheirPatternFromTheFirstVertex)
{
    struct Case
    {
        MeshPrimitive primitive;
        int vertices;
        std::vector<uint16_t> indices;
    };
    const Case cases[] = {
        {MeshPrimitive::Lines, 4, {5, 6, 7, 8}},
        {MeshPrimitive::Triangles, 3, {5, 6, 7}},
        {MeshPrimitive::Quads, 8, {5, 6, 7, 5, 7, 8, 9, 10, 11, 9, 11, 12}},
        {MeshPrimitive::Polygon, 5, {5, 6, 7, 5, 7, 8, 5, 8, 9}},
        {MeshPrimitive::LineStrip, 4, {5, 6, 6, 7, 7, 8}},
        {MeshPrimitive::LineLoop, 4, {8, 5, 5, 6, 6, 7, 7, 8}},
    };
    for (const Case& c : cases)
    {
        const int count = MeshIndexCount(c.primitive, c.vertices);
        // The extra last element keeps 0xffff only if the generator stops at the count.
        std::vector<uint16_t> out(size_t(count) + 1, 0xffff);
        GenerateMeshIndices(c.primitive, out.data(), count, 5);
        EXPECT_EQ(out.back(), 0xffff) << "nothing past the count";
        out.pop_back();
        EXPECT_EQ(out, c.indices) << int(c.primitive);
        // A null buffer must be accepted even with a nonzero count.
        GenerateMeshIndices(c.primitive, nullptr, count, 5);
    }
}

}  // namespace
