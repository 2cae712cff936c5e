#include "cellwright/core/batchgeometry.h"

#include <gtest/gtest.h>

#include <vector>

#include "cellwright/core/tests/coretestutil.h"
#include "cellwright/core/tests/drawtestutil.h"

namespace {

using drawtest::Position;
using drawtest::UnpackColor;
using standin::RecordedDraw;

using BatchGeometryTest = DrawTest;

// A unit square in the z = 0 plane, corners counter-clockwise from the origin.
void FillSquare(BatchPrimitive& record, float x = 0.0f)
{
    record.vertices[0] = QVector3D(x, 0, 0);
    record.vertices[1] = QVector3D(x + 1, 0, 0);
    record.vertices[2] = QVector3D(x + 1, 1, 0);
    record.vertices[3] = QVector3D(x, 1, 0);
}

TEST_F(BatchGeometryTest, NewRecordsAreWhiteAtTheOrigin)
{
    CBatchGeometryQuadPrivate batch;
    EXPECT_EQ(batch.RowCount(), 1);
    EXPECT_EQ(batch.IndicesPerPrimitive(), 6);
    const BatchPrimitive* record = batch.AddPrimitive(0);
    ASSERT_NE(record, nullptr);
    for (int corner = 0; corner < 4; ++corner)
    {
        EXPECT_TRUE(coretest::NearlyEqual(record->vertices[corner], QVector3D(), 0.0f));
        EXPECT_EQ(record->colors[corner], (ColorRGBA{255, 255, 255, 255}));
    }
    EXPECT_EQ(record->centerColor, (ColorRGBA{255, 255, 255, 255}));
    EXPECT_EQ(batch.AddPrimitive(-1), nullptr);
}

TEST_F(BatchGeometryTest, QuadsDrawEachCornerInItsOwnColour)
{
    CBatchGeometryQuadPrivate batch;
    BatchPrimitive& record = *batch.AddPrimitive(0);
    FillSquare(record);
    for (int corner = 0; corner < 4; ++corner)
        record.colors[corner] = ColorRGBA{uint8_t(corner), 0, 0, 255};
    // The copy is taken before the flush, which empties the row and frees its memory; reading
    // through record afterwards would touch a released element.
    const BatchPrimitive drawn = record;
    batch.FlushAll();

    ASSERT_EQ(Draws().size(), 1u);
    const RecordedDraw& draw = Draws()[0];
    EXPECT_EQ(draw.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    ASSERT_EQ(draw.vertices.size(), 4u);
    for (int corner = 0; corner < 4; ++corner)
    {
        EXPECT_TRUE(coretest::NearlyEqual(Position(draw.vertices[size_t(corner)]), drawn.vertices[corner]));
        EXPECT_EQ(UnpackColor(draw.vertices[size_t(corner)].color).r, corner);
    }
}

TEST_F(BatchGeometryTest, TrianglesDrawTheirFirstThreeCorners)
{
    CBatchGeometryTrianglePrivate batch;
    EXPECT_EQ(batch.IndicesPerPrimitive(), 3);
    FillSquare(*batch.AddPrimitive(0));
    FillSquare(*batch.AddPrimitive(0), 2.0f);
    batch.FlushAll();

    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].primitive, HOST_PRIM_TRIANGLES);
    // Vertex 3 is corner 0 of the second square, at x = 2. Had the first record's unused fourth
    // corner been sent, vertex 3 would be (0, 1, 0).
    EXPECT_EQ(Draws()[0].indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(coretest::NearlyEqual(Position(Draws()[0].vertices[3]), QVector3D(2, 0, 0)));
}

TEST_F(BatchGeometryTest, ARowOfQuadsFlushesExactlyAtTheIndexLimit)
{
    CBatchGeometryQuadPrivate batch;
    for (int i = 0; i < 5461; ++i)
        FillSquare(*batch.AddPrimitive(0), float(i));
    EXPECT_TRUE(Draws().empty()) << "5461 quads cost 32766 indices and still fit";
    EXPECT_EQ(batch.GetRow(0).Count(), 5461);

    // One more quad would need 32766 + 6 = 32772 indices, so AddPrimitive first draws the 5461
    // waiting records and then hands out a record in the emptied row. A pointer kept from an
    // earlier AddPrimitive is no longer usable after that.
    FillSquare(*batch.AddPrimitive(0), 5461.0f);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].vertices.size(), 5461u * 4u);
    EXPECT_EQ(Draws()[0].indices.size(), 32766u);
    EXPECT_EQ(batch.GetRow(0).Count(), 1) << "the new record starts the row again";
    EXPECT_EQ(batch.GetRow(0)[0].vertices[0].x, 5461.0f);

    batch.FlushAll();
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_EQ(Draws()[1].vertices.size(), 4u);
}

TEST_F(BatchGeometryTest, FlushedRowsHoldNoMemoryAndFillAgain)
{
    CBatchGeometryQuadPrivate batch;
    FillSquare(*batch.AddPrimitive(0));
    batch.Flush(0);
    EXPECT_EQ(batch.GetRow(0).Count(), 0);
    EXPECT_EQ(batch.GetRow(0).NumAllocated(), 0);

    // The row has to allocate again after the flush took its storage, and x = 3 tells this
    // square's draw from the first one's.
    FillSquare(*batch.AddPrimitive(0), 3.0f);
    batch.Flush(0);
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_EQ(Draws()[1].vertices[0].position[0], 3.0f);

    // An empty row still opens and closes a batch; the finishing loop skips it.
    batch.Flush(0);
    EXPECT_EQ(Draws().size(), 3u);
    EXPECT_TRUE(Draws()[2].vertices.empty());
    // Neither call adds a draw: FlushAll passes over the empty row, and a batch with one row has
    // no row 5.
    batch.FlushAll();
    batch.Flush(5);
    EXPECT_EQ(Draws().size(), 3u);
}

TEST_F(BatchGeometryTest, DestroyingAFilledBatchDrawsNothing)
{
    {
        // The inner block ends the batch's life before the check, so a draw issued by its
        // destructor would already be recorded.
        CBatchGeometryTrianglePrivate batch;
        for (int i = 0; i < 100; ++i)
            FillSquare(*batch.AddPrimitive(0), float(i));
    }
    EXPECT_TRUE(Draws().empty());
    // The fixture checks that the rows' memory was given back.
}

// Registers four materials in a fixed order, so that a texture's index, its batch row and its
// position in textures are the same number.
class SurfaceTextureBatchTest : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        for (const char* name : {"white", "grid", "goo", "grate"})
            textures.push_back(Material(name));
        for (IHostMaterial* material : textures)
            editorworld::AddTexture(material, material);
    }

    // A textured unit square with corner colours 10, 20, 30, 40 and a dark centre.
    static void FillTexturedSquare(BatchPrimitive& record)
    {
        FillSquare(record);
        const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int corner = 0; corner < 4; ++corner)
        {
            record.texcoords[corner][0] = st[corner][0];
            record.texcoords[corner][1] = st[corner][1];
            record.colors[corner] = ColorRGBA{uint8_t(10 * (corner + 1)), 0, 0, 255};
        }
        // Differs from the corners' average, (10 + 20 + 30 + 40) / 4 = 25 in red, so a centre
        // colour blended from the corners would be caught.
        record.centerColor = ColorRGBA{1, 1, 1, 255};
    }

    std::vector<IHostMaterial*> textures;
};

TEST_F(SurfaceTextureBatchTest, RecordsDrawAsFourTrianglesAroundTheirCentre)
{
    editorworld::SetTextureCacheCount(3);
    CBatchGeometrySurfaceTexturePrivate batch;
    EXPECT_EQ(batch.RowCount(), 3);
    EXPECT_EQ(batch.IndicesPerPrimitive(), 12);
    FillTexturedSquare(*batch.AddPrimitive(2));
    batch.FlushAll();

    ASSERT_EQ(Draws().size(), 1u);
    const RecordedDraw& draw = Draws()[0];
    EXPECT_EQ(draw.material, textures[2]);
    EXPECT_FALSE(ImmDraw_State().m_bTexturing) << "texturing is switched off again";
    ASSERT_EQ(draw.vertices.size(), 12u);
    // Each triangle takes one edge of the square and ends at the centre; the last edge closes from
    // corner 3 back to 0.
    const int corners[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (size_t triangle = 0; triangle < 4; ++triangle)
    {
        for (size_t k = 0; k < 2; ++k)
        {
            const int corner = corners[triangle][k];
            const standin::RecordedVertex& v = draw.vertices[3 * triangle + k];
            EXPECT_EQ(UnpackColor(v.color).r, 10 * (corner + 1)) << triangle;
            EXPECT_EQ(v.texCoord[0], st[corner][0]);
            // The second texture coordinate is flipped on the way out: corner 2 stores 1 and is
            // drawn with 0.
            EXPECT_EQ(v.texCoord[1], 1.0f - st[corner][1]);
        }
        const standin::RecordedVertex& centre = draw.vertices[3 * triangle + 2];
        EXPECT_TRUE(coretest::NearlyEqual(Position(centre), QVector3D(0.5f, 0.5f, 0.0f)));
        EXPECT_EQ(UnpackColor(centre.color), (ColorRGBA{1, 1, 1, 255}));
        EXPECT_EQ(centre.texCoord[0], 0.5f);
        EXPECT_EQ(centre.texCoord[1], 0.5f);
    }
}

TEST_F(SurfaceTextureBatchTest, ATextureRegisteredAfterConstructionGetsItsOwnRow)
{
    editorworld::SetTextureCacheCount(2);
    CBatchGeometrySurfaceTexturePrivate batch;
    ASSERT_EQ(batch.RowCount(), 2);
    FillTexturedSquare(*batch.AddPrimitive(1));
    // Texture 3 was registered after the batch was built.
    FillTexturedSquare(*batch.AddPrimitive(3));
    // Adding to row 3 grows the batch from 2 rows to 4, and row 2 comes into being empty. FlushAll
    // skips the empty rows 0 and 2, which leaves two draws.
    EXPECT_EQ(batch.RowCount(), 4);
    EXPECT_TRUE(batch.GetRow(2).IsEmpty());

    batch.FlushAll();
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_EQ(Draws()[0].material, textures[1]);
    EXPECT_EQ(Draws()[1].material, textures[3]);
}

TEST_F(SurfaceTextureBatchTest, ARowOfTexturedQuadsFlushesAt2730Records)
{
    editorworld::SetTextureCacheCount(1);
    CBatchGeometrySurfaceTexturePrivate batch;
    // At 12 indices a record, 2730 records take 32760. The 2731st would make 32772, so adding it
    // draws the others and leaves it alone in the row.
    for (int i = 0; i < 2731; ++i)
        FillTexturedSquare(*batch.AddPrimitive(0));
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].indices.size(), 2730u * 12u);
    EXPECT_EQ(batch.GetRow(0).Count(), 1);
}

}  // namespace
