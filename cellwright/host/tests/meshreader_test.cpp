// Reading 3DS mesh files: the chunks kept, the chunks skipped, and damaged
// files that must fail without reading outside the data.
#include "cellwright/host/meshreader.h"

#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/tests/gamefolder.h"
#include "standin/keel/testcontrol.h"
#include "tests/support/runtimefixture.h"

namespace {

// Little-endian byte writers for building files in the tests.
std::string U16(unsigned value) { return std::string{char(value & 0xFF), char((value >> 8) & 0xFF)}; }
// Puts the low half first, so 0x80000001 becomes the bytes 01 00 00 80.
std::string U32(uint32_t value) { return U16(value & 0xFFFF) + U16(value >> 16); }
std::string F32(float value)
{
    // Copying the bytes gives the float's bit pattern without breaking the aliasing rules, as a
    // pointer cast would.
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return U32(bits);
}

// A chunk whose length field covers its header and body.
std::string Chunk(unsigned id, const std::string& body) { return U16(id) + U32(uint32_t(6 + body.size())) + body; }
// A header-only chunk with an explicit length, for damaged files.
std::string Header(unsigned id, uint32_t length) { return U16(id) + U32(length); }

// Takes a flat list of x, y, z triples. The count field has 16 bits, so it can state at most 65535
// vertices. One vertex gives a body of 2 + 12 bytes and a chunk length of 20.
std::string Vertices(const std::vector<float>& xyz)
{
    std::string body = U16(unsigned(xyz.size() / 3));
    for (float value : xyz)
        body += F32(value);
    return Chunk(0x4110, body);
}

// The list size must be a multiple of three, because the loop reads three entries at each step.
// Every face is stored as four 16-bit values: its three vertex indices and an extra word, which
// FaceAt does not return. One face makes a 16-byte chunk.
std::string Faces(const std::vector<unsigned>& abc)
{
    std::string body = U16(unsigned(abc.size() / 3));
    for (size_t i = 0; i < abc.size(); i += 3)
        body += U16(abc[i]) + U16(abc[i + 1]) + U16(abc[i + 2]) + U16(7);
    return Chunk(0x4120, body);
}

std::string TexCoords(const std::vector<float>& uv)
{
    std::string body = U16(unsigned(uv.size() / 2));
    for (float value : uv)
        body += F32(value);
    return Chunk(0x4140, body);
}

// A whole file in the usual nesting: main, version, editor data, one named
// object whose triangle mesh holds the given lists.
std::string MeshFile(const std::string& lists, const std::string& name = std::string("box\0", 4))
{
    // This empty chunk only supplies the six bytes of a header for the sum below; the header that
    // is written has its own length, which also covers the lists. With the default name and a
    // 20-byte vertex list, the mesh chunk is 26 bytes long and the object chunk 6 + 4 + 6 + 20 =
    // 36.
    const std::string mesh = Chunk(0x4100, "");
    const std::string object = Header(0x4000, uint32_t(6 + name.size() + mesh.size() + lists.size())) + name +
                               Header(0x4100, uint32_t(6 + lists.size())) + lists;
    const std::string editor = Header(0x3D3D, uint32_t(6 + object.size())) + object;
    // The version chunk takes 10 bytes. Each outer length must include everything nested in it, so
    // the 36-byte object above gives an editor chunk of 42 and a main chunk of 6 + 10 + 42 = 58.
    const std::string body = Chunk(0x0002, U32(3)) + editor;
    return Header(0x4D4D, uint32_t(6 + body.size())) + body;
}

// Each test starts with a fresh mesh, but loads within one test share it, so what an earlier load
// left behind can show up in a later check.
class MeshReaderTest : public RuntimeTest
{
protected:
    // The log is cleared before opening, so LogLine(0) is the first message of this load. Parsing
    // is tried only when opening succeeds, and false does not tell which of the two failed.
    bool Load(const std::string& bytes)
    {
        m_Folder.WriteFile("mesh.3ds", bytes);
        keeltest::ClearLog();
        return m_Mesh->Open(CUtlText("mesh.3ds")) && m_Mesh->Parse();
    }

    std::vector<float> VertexAt(int index) const
    {
        float x, y, z;
        m_Mesh->GetVertex(index, x, y, z);
        return {x, y, z};
    }

    std::vector<int> FaceAt(int index) const
    {
        int a, b, c;
        m_Mesh->GetFace(index, a, b, c);
        return {a, b, c};
    }

    std::string LogLine(int index) const { return keeltest::LogAt(index).text; }

    void SetUp() override
    {
        RuntimeTest::SetUp();
        m_Mesh.reset(new C3dsMesh);
    }

    // The mesh is destroyed before the base fixture shuts down, the reverse of the order in SetUp.
    void TearDown() override
    {
        m_Mesh.reset();
        RuntimeTest::TearDown();
    }

    GameFolder m_Folder;
    std::unique_ptr<C3dsMesh> m_Mesh;
};

// ---- Reading ----------------------------------------------------------------------------------

TEST_F(MeshReaderTest, ReadsVerticesFacesAndTextureCoordinatesSkippingOtherChunks)
{
    // The filler would be misread if the skip stopped short: its bytes would form a chunk id of
    // 0x1111 with a huge length.
    const std::string lists = Chunk(0x4160, std::string(48, '\x11')) +  // a local matrix, skipped
                              Vertices({1, 2, 3, 4, 5, 6, -7, 8.5f, 9}) + Faces({0, 1, 2}) +
                              TexCoords({0.25f, 0.5f, 1, 0, 0, 1}) + Chunk(0x4150, U32(1));
    ASSERT_TRUE(Load(MeshFile(lists)));
    EXPECT_EQ(m_Mesh->GetVersion(), 3);
    ASSERT_EQ(m_Mesh->GetVertexCount(), 3);
    ASSERT_EQ(m_Mesh->GetFaceCount(), 1);
    EXPECT_EQ(VertexAt(2), (std::vector<float>{-7, 8.5f, 9}));
    EXPECT_EQ(FaceAt(0), (std::vector<int>{0, 1, 2}));
    float x, y, z, u, v;
    // Texture coordinates are paired with vertices by index, so vertex 0 gets the first pair.
    m_Mesh->GetVertexWithUV(0, x, y, z, u, v);
    EXPECT_EQ((std::vector<float>{x, y, z, u, v}), (std::vector<float>{1, 2, 3, 0.25f, 0.5f}));
    EXPECT_EQ(keeltest::LogCountContaining("Error"), 0);
}

TEST_F(MeshReaderTest, LaterListsReplaceEarlierOnesAndMainChunkIsOptional)
{
    // Two lone vertex lists with no main chunk: the second one is kept.
    ASSERT_TRUE(Load(Vertices({1, 1, 1, 2, 2, 2}) + Vertices({5, 6, 7})));
    EXPECT_EQ(m_Mesh->GetVertexCount(), 1);
    EXPECT_EQ(VertexAt(0), (std::vector<float>{5, 6, 7}));

    ASSERT_TRUE(Load(Vertices({})));
    EXPECT_EQ(m_Mesh->GetVertexCount(), 0) << "an empty list empties the vertices";
}

TEST_F(MeshReaderTest, EmptyFileEmptyNameAndHighIndices)
{
    // No chunks at all counts as a successful parse.
    ASSERT_TRUE(Load(""));
    EXPECT_EQ(m_Mesh->GetVertexCount(), 0);

    // Indices from 32768 up need more than 32767 vertices to be valid. Read as a signed 16-bit
    // value, 39999 would turn into -25537.
    std::vector<float> many(3 * 40000, 0.0f);
    ASSERT_TRUE(Load(MeshFile(Vertices(many) + Faces({39999, 32768, 0}), std::string(1, '\0'))));
    EXPECT_EQ(FaceAt(0), (std::vector<int>{39999, 32768, 0})) << "indices widen without sign";
}

TEST_F(MeshReaderTest, ReadStringStopsAtTheZeroOrTheEndOfData)
{
    ASSERT_TRUE(Load(MeshFile(Vertices({1, 2, 3}))));
    // The file is closed after parsing; open it again to read by hand.
    m_Folder.WriteFile("name.bin", std::string("abc\0", 4) + std::string(1, '\0') + "tail");
    ASSERT_TRUE(m_Mesh->Open(CUtlText("name.bin")));
    EXPECT_STREQ(m_Mesh->ReadString().Text(), "abc");
    // An empty name reads as "dummy" and uses up only its own zero byte, so the next read starts
    // at "tail".
    EXPECT_STREQ(m_Mesh->ReadString().Text(), "dummy");
    EXPECT_STREQ(m_Mesh->ReadString().Text(), "tail") << "an unterminated name ends with the data";
    // With the data used up, every kind of read gives zero.
    EXPECT_EQ(m_Mesh->ReadByte(), 0);
    EXPECT_EQ(m_Mesh->ReadShort(), 0);
    EXPECT_EQ(m_Mesh->ReadInt(), 0);
    EXPECT_EQ(m_Mesh->ReadFloat(), 0.0f);
}

TEST(C3dsStreamTest, ReadsLittleEndianValuesAtTheGetPosition)
{
    // The values total 17 bytes. After the two strings 15 are consumed, and Skip(1) passes the
    // first byte of the final 16-bit value, leaving one byte for a read that needs two.
    std::string bytes = std::string(1, char(0xFE)) + U16(0xBEEF) + U32(0x80000001u) + F32(-2.5f) +
                        std::string("ab\0", 3) + std::string(1, '\0') + U16(7);
    CUtlBuffer file(&bytes[0], int(bytes.size()), CUtlBuffer::READ_ONLY_BUFFER);
    C3dsStream stream(file);
    EXPECT_EQ(stream.ReadByte(), 0xFE);
    EXPECT_EQ(stream.ReadShort(), 0xBEEF) << "unsigned";
    // The same four bytes come back as a signed int, here -2147483647.
    EXPECT_EQ(stream.ReadInt(), int(0x80000001u));
    EXPECT_EQ(stream.ReadFloat(), -2.5f);
    EXPECT_STREQ(stream.ReadString().Text(), "ab");
    EXPECT_STREQ(stream.ReadString().Text(), "dummy");
    stream.Skip(1);
    EXPECT_FALSE(stream.HasReadPastEnd());
    EXPECT_EQ(stream.ReadShort(), 0) << "one byte left";
    EXPECT_TRUE(stream.HasReadPastEnd());
}

// ---- Failures ---------------------------------------------------------------------------------

TEST_F(MeshReaderTest, MissingFileIsReportedAndKeepsTheArrays)
{
    // Leaves one vertex in the mesh, so the last check can show that a failed open did not clear
    // it.
    ASSERT_TRUE(Load(Vertices({1, 2, 3})));
    keeltest::ClearLog();
    const std::string path = "none.3ds";
    EXPECT_FALSE(m_Mesh->Open(CUtlText(path.c_str())));
    EXPECT_EQ(LogLine(0), "[QUINDLE2 CELLWRIGHT]     *!* 3ds file doesn't exist " + path + "\n");
    EXPECT_EQ(m_Mesh->GetVertexCount(), 1);
}

TEST_F(MeshReaderTest, OldVersionAndWrongMainLengthStopParsing)
{
    EXPECT_FALSE(Load(Chunk(0x0002, U32(2)) + Vertices({1, 2, 3})));
    ASSERT_EQ(keeltest::LogCountContaining(""), 3);
    EXPECT_EQ(LogLine(0),
              "[QUINDLE2 CELLWRIGHT]  \n*** Warning: This translator can only read 3DS files of version 3.0 and "
              "higher\n\n");
    EXPECT_EQ(LogLine(1), "[QUINDLE2 CELLWRIGHT]  *** Warning: The version of the file you want to read is:  2\n");
    EXPECT_EQ(LogLine(2), "[QUINDLE2 CELLWRIGHT]  4 Error parsing file File.\n\n");
    EXPECT_EQ(m_Mesh->GetVertexCount(), 0) << "nothing after the version chunk is read";

    std::string file = MeshFile(Vertices({1, 2, 3}));
    // Bytes 0 and 1 hold the main chunk's id, so byte 2 is the low byte of its length. The stated
    // length becomes 59 while the file still has 58 bytes.
    file[2] = char(file[2] + 1);
    EXPECT_FALSE(Load(file));
    EXPECT_EQ(LogLine(0), "[QUINDLE2 CELLWRIGHT]  *** Warning: does not match Size of file " +
                              std::to_string(file.size()) + "\n");
    EXPECT_EQ(LogLine(1), "[QUINDLE2 CELLWRIGHT]  3 Error parsing file File.\n\n");
}

// Damaged files: each must fail with its status, never loop and never read
// outside the data (the sanitizers watch the reads).
TEST_F(MeshReaderTest, DamagedFilesFailSafely)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        // The number expected at the start of the error line.
        int status;
    };
    // Status 1 is for data that ends too early, 2 for a length or count that does not fit its
    // chunk, and 5 for a face naming a vertex that does not exist. The face and uv count cases
    // have enough bytes after the chunk to satisfy the false count: 9 faces need 72 bytes and 108
    // follow. Only a check against the chunk's own length can catch them.
    const std::vector<Case> cases = {
        {"truncated vertex list", Vertices({1, 2, 3, 4, 5, 6}).substr(0, 20), 1},
        {"truncated chunk header", Vertices({1, 2, 3}) + U16(0x4110), 1},
        {"skip past the data", Vertices({1, 2, 3}) + Header(0x1234, 100) + "xy", 1},
        {"unterminated name at the end", Vertices({1, 2, 3}) + Header(0x4000, 20) + "abc", 1},
        {"zero chunk length", Vertices({1, 2, 3}) + Header(0x1234, 0) + "zzzz", 2},
        {"chunk length of 4", Vertices({1, 2, 3}) + Header(0x1234, 4), 2},
        {"negative chunk length", Vertices({1, 2, 3}) + Header(0x1234, 0xFFFFFFF0u), 2},
        {"vertex count beyond its chunk", Header(0x4110, 6 + 2 + 12) + U16(5000) + F32(1) + F32(2) + F32(3) +
                                              std::string(200, '\0'), 2},
        {"face count beyond its chunk", Vertices({1, 2, 3}) + Header(0x4120, 6 + 2 + 8) + U16(9) + U16(0) + U16(0) +
                                            U16(0) + U16(0) + std::string(100, '\0'), 2},
        {"uv count beyond its chunk", Vertices({1, 2, 3}) + Header(0x4140, 8) + U16(3) + std::string(30, '\0'), 2},
        {"face index at the vertex count", MeshFile(Vertices({1, 2, 3, 4, 5, 6}) + Faces({0, 1, 2})), 5},
        {"faces without vertices", Faces({0, 0, 0}), 5},
    };
    for (const Case& c : cases)
    {
        // Adds the case's description to any failure reported in this iteration.
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Load(c.bytes));
        const std::string expected = std::to_string(c.status) + " Error parsing file File.";
        EXPECT_EQ(keeltest::LogCountContaining(expected.c_str()), 1);
        // Whatever was read, every face left names a vertex that exists.
        for (int face = 0; face < m_Mesh->GetFaceCount(); ++face)
            for (int index : FaceAt(face))
                EXPECT_LT(index, m_Mesh->GetVertexCount());
        // All cases share one mesh. Without this, vertices left by the case before could make the
        // face {0, 0, 0} of the last case valid.
        m_Mesh->Clear();
    }
}

TEST_F(MeshReaderTest, FewerTextureCoordinatesThanVerticesReadAsZero)
{
    // Two vertices but a single uv pair, so vertex 1 has a position and no coordinates of its own.
    ASSERT_TRUE(Load(MeshFile(Vertices({1, 2, 3, 4, 5, 6}) + TexCoords({0.5f, 0.75f}))));
    float x, y, z, u, v;
    m_Mesh->GetVertexWithUV(1, x, y, z, u, v);
    EXPECT_EQ((std::vector<float>{x, y, z, u, v}), (std::vector<float>{4, 5, 6, 0, 0}));
}

}  // namespace
