// The headless game's model files: the model data the animation library
// reads (the studio header with its tables), with a mesh of the game's own
// behind it, which the stand-in studio renderer draws. A file is one block:
// its length stands at byte 76 of the header, and a non-zero mesh count at
// byte 232 says that the mesh block starts at the offset at byte 236.
//
// Mesh block, little-endian: colour r, g, b, a (bytes); vertex count and
// triangle count (int32); per vertex its position and normal (six floats, in
// model units, 128 to a voxel); per triangle three vertex indices (int32).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <array>
#include <string>
#include <vector>

struct StudioModelHeader;

namespace standin {

struct ModelMesh
{
    struct Vertex
    {
        float position[3];
        float normal[3];
    };
    std::array<uint8_t, 4> colour{{255, 255, 255, 255}};
    std::vector<Vertex> vertices;
    std::vector<std::array<int32_t, 3>> triangles;
};

// Byte offsets of the header fields the files use beyond the library's.
constexpr size_t kModelLengthOffset = 76;
constexpr size_t kModelMeshCountOffset = 232;
constexpr size_t kModelMeshOffsetOffset = 236;
// The header reaches to its extension offset's end.
constexpr size_t kModelHeaderBytes = 404;

// Checks that the bytes are a model file the stand-in serves: the header's
// length is the file's; the tables it reads (bones, bone controllers,
// animations, sequences, attachments, pose parameters) lie within the file;
// bone parents come before their bones; the model has no include models,
// nodes, rule programs, IK chains, locks or extension block (the game's
// models may, these files do not); a mesh block, when named, is whole and
// names only its own vertices. On failure the error says what is wrong.
bool CheckModelFile(const uint8_t* bytes, size_t size, std::string* error);

// The mesh of a checked model file; empty when it has none.
ModelMesh ReadModelMesh(const uint8_t* bytes, size_t size);

// Appends the mesh block to model data, names it in the header and sets the
// header's length to the new size.
void AppendModelMesh(std::vector<uint8_t>& model, const ModelMesh& mesh);

}  // namespace standin
