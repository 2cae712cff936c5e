/*
 * Validates a model file held in memory, reads the drawable mesh out of it, and appends such a
 * mesh to a model being built. Reader and writer share one layout: a 12-byte block header, then
 * the vertices, then the triangles, found through a count and an offset in the model's header.
 * ReadModelMesh runs the full check before it copies anything, so its own reads need no bounds
 * tests. Integers are copied in the host's byte order.
 */
#include "standin/game/modelfile.h"

#include <string.h>

namespace standin {

namespace {

// Header fields as byte offsets, and the sizes of the records they count.
struct Table
{
    const char* name;
    size_t countOffset;
    size_t offsetOffset;
    size_t recordBytes;
};
// The bone row must stay first, since CheckBones picks it by index 0.
const Table kTables[] = {
    {"bone", 156, 160, 216},
    {"bone controller", 164, 168, 56},
    {"animation", 180, 184, 100},
    {"sequence", 188, 192, 212},
    {"attachment", 240, 244, 92},
    {"pose parameter", 300, 304, 20},
};

// Parts of the game's model format these files leave out: each count (or
// offset) must be 0.
struct Absent
{
    const char* name;
    size_t offset;
};
// The names complete the error text "the model has ..., which these files do not carry".
const Absent kAbsentParts[] = {
    {"nodes", 248},       {"rule outputs", 260}, {"controllers", 268}, {"rule programs", 276},
    {"IK chains", 284},   {"locks", 320},        {"include models", 336}, {"extension block", 400},
};

constexpr size_t kBoneParentOffset = 4;
constexpr size_t kMeshHeaderBytes = 12;  // colour, vertex count, triangle count
// Position and normal, three floats each: 24 bytes.
constexpr size_t kMeshVertexBytes = 6 * sizeof(float);
constexpr size_t kMeshTriangleBytes = 3 * sizeof(int32_t);

// Copies instead of casting because the offset may be unaligned. The caller must have checked that
// four bytes are there.
int32_t IntAt(const uint8_t* bytes, size_t offset)
{
    int32_t value;
    memcpy(&value, bytes + offset, sizeof(value));
    return value;
}

// Overwrites in place and does not grow the vector, so the four bytes must already exist.
void PutInt(std::vector<uint8_t>& bytes, size_t offset, int32_t value)
{
    memcpy(bytes.data() + offset, &value, sizeof(value));
}

template <typename T>
void Append(std::vector<uint8_t>& bytes, const T& value)
{
    const uint8_t* first = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), first, first + sizeof(value));
}

// Whether count records of recordBytes at offset lie within size bytes;
// sizes are compared in 64 bits so that no product wraps on a 32-bit host.
bool Within(int32_t count, int32_t offset, uint64_t recordBytes, size_t size)
{
    // Negative values must go before the unsigned casts below, which would turn them into huge
    // numbers.
    if (count < 0 || offset < 0)
        return false;
    // Two bones of 216 bytes at offset 1000 end at 1432, so the file needs at least 1432 bytes.
    // With count 0 the offset is not held against the size.
    return count == 0 || uint64_t(offset) + uint64_t(count) * recordBytes <= uint64_t(size);
}

// Returns false in every case, so that a check can report and leave in one statement; a null error
// drops the text.
bool Fail(std::string* error, const std::string& what)
{
    if (error)
        *error = what;
    return false;
}

// Requires that the bone table was already found to lie within the file. A parent is -1 or a lower
// index, so bone 0 can only have -1, and no chain of parents can loop.
bool CheckBones(const uint8_t* bytes, std::string* error)
{
    const int32_t count = IntAt(bytes, kTables[0].countOffset);
    const int32_t first = IntAt(bytes, kTables[0].offsetOffset);
    for (int32_t bone = 0; bone < count; ++bone)
    {
        const int32_t parent = IntAt(bytes, size_t(first) + size_t(bone) * kTables[0].recordBytes + kBoneParentOffset);
        if (parent < -1 || parent >= bone)
            return Fail(error, "bone " + std::to_string(bone) + " has parent " + std::to_string(parent) +
                                   ", which does not come before it");
    }
    return true;
}

bool CheckMesh(const uint8_t* bytes, size_t size, std::string* error)
{
    const int32_t meshCount = IntAt(bytes, kModelMeshCountOffset);
    // Without a mesh the offset is ignored.
    if (meshCount == 0)
        return true;
    const int32_t offset = IntAt(bytes, kModelMeshOffsetOffset);
    // At most one mesh block is accepted, and its 12 header bytes must fit before the counts in it
    // are read.
    if (meshCount != 1 || !Within(1, offset, kMeshHeaderBytes, size))
        return Fail(error, "the mesh block lies outside the file");
    const int32_t vertices = IntAt(bytes, size_t(offset) + 4);
    const int32_t triangles = IntAt(bytes, size_t(offset) + 8);
    const uint64_t vertexStart = uint64_t(offset) + kMeshHeaderBytes;
    // Negative counts are refused before the unsigned casts. Three vertices and one triangle need
    // 12 + 72 + 12 = 96 bytes from the block's offset.
    if (vertices < 0 || triangles < 0 ||
        vertexStart + uint64_t(vertices) * kMeshVertexBytes + uint64_t(triangles) * kMeshTriangleBytes > size)
        return Fail(error, "the mesh's vertices and triangles reach past the end of the file");
    const size_t triangleStart = size_t(vertexStart) + size_t(vertices) * kMeshVertexBytes;
    // Walks all corners as one flat list; corner 7 belongs to triangle 7 / 3 = 2.
    for (size_t corner = 0; corner < size_t(triangles) * 3; ++corner)
    {
        const int32_t index = IntAt(bytes, triangleStart + corner * sizeof(int32_t));
        if (index < 0 || index >= vertices)
            return Fail(error, "triangle " + std::to_string(corner / 3) + " names vertex " + std::to_string(index) +
                                   " of " + std::to_string(vertices));
    }
    return true;
}

}  // namespace

bool CheckModelFile(const uint8_t* bytes, size_t size, std::string* error)
{
    // Must come first, because the checks below read header fields at fixed offsets.
    if (!bytes || size < kModelHeaderBytes)
        return Fail(error, "shorter than a model header");
    // Compared in 64 bits, so a size beyond the 32-bit range cannot wrap round to match.
    if (IntAt(bytes, kModelLengthOffset) != int64_t(size))
        return Fail(error, "the header's length " + std::to_string(IntAt(bytes, kModelLengthOffset)) +
                               " is not the file's " + std::to_string(size));
    for (const Absent& part : kAbsentParts)
        if (IntAt(bytes, part.offset) != 0)
            return Fail(error, std::string("the model has ") + part.name + ", which these files do not carry");
    for (const Table& table : kTables)
        if (!Within(IntAt(bytes, table.countOffset), IntAt(bytes, table.offsetOffset), table.recordBytes, size))
            return Fail(error, std::string("the ") + table.name + " records lie outside the file");
    // CheckBones relies on the table loop above having passed, and the mesh is checked only if the
    // bones are in order.
    return CheckBones(bytes, error) && CheckMesh(bytes, size, error);
}

ModelMesh ReadModelMesh(const uint8_t* bytes, size_t size)
{
    ModelMesh mesh;
    // A file that fails the check and a valid one without a mesh both give an empty mesh; callers
    // that need the reason call CheckModelFile themselves.
    if (!CheckModelFile(bytes, size, nullptr) || IntAt(bytes, kModelMeshCountOffset) == 0)
        return mesh;
    const size_t offset = size_t(IntAt(bytes, kModelMeshOffsetOffset));
    memcpy(mesh.colour.data(), bytes + offset, mesh.colour.size());
    mesh.vertices.resize(size_t(IntAt(bytes, offset + 4)));
    mesh.triangles.resize(size_t(IntAt(bytes, offset + 8)));
    size_t at = offset + kMeshHeaderBytes;
    for (ModelMesh::Vertex& vertex : mesh.vertices)
    {
        memcpy(vertex.position, bytes + at, sizeof(vertex.position));
        memcpy(vertex.normal, bytes + at + sizeof(vertex.position), sizeof(vertex.normal));
        at += kMeshVertexBytes;
    }
    for (std::array<int32_t, 3>& triangle : mesh.triangles)
    {
        memcpy(triangle.data(), bytes + at, kMeshTriangleBytes);
        at += kMeshTriangleBytes;
    }
    return mesh;
}

// Pads a short model with zeros up to a full header, then adds the mesh at the end. Appending to a
// 1000-byte model a mesh of three vertices and one triangle gives offset 1000 and length 1096. A
// second append leaves the earlier block's bytes in place but points the header at the new one.
void AppendModelMesh(std::vector<uint8_t>& model, const ModelMesh& mesh)
{
    if (model.size() < kModelHeaderBytes)
        model.resize(kModelHeaderBytes);
    const size_t offset = model.size();
    model.insert(model.end(), mesh.colour.begin(), mesh.colour.end());
    Append(model, int32_t(mesh.vertices.size()));
    Append(model, int32_t(mesh.triangles.size()));
    for (const ModelMesh::Vertex& vertex : mesh.vertices)
    {
        Append(model, vertex.position);
        Append(model, vertex.normal);
    }
    for (const std::array<int32_t, 3>& triangle : mesh.triangles)
        Append(model, triangle);
    // Patched last, when the final length is known; the length must equal the file's size or
    // CheckModelFile refuses it.
    PutInt(model, kModelMeshCountOffset, 1);
    PutInt(model, kModelMeshOffsetOffset, int32_t(offset));
    PutInt(model, kModelLengthOffset, int32_t(model.size()));
}

}  // namespace standin
