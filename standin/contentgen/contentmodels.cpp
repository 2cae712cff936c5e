#include "standin/contentgen/contentmodels.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "foundation/keyvalues.h"
#include "standin/game/modelfile.h"
#include "tests/support/studioanimencode.h"
#include "tests/support/studiomodelbuilder.h"

namespace fs = std::filesystem;

namespace contentgen {

namespace {

// Where the editor looks for each kind of model: item and renderable models
// among its props, handle meshes among its handles, every selection mesh
// under its own prefix.
const char kPropsFolder[] = "models/props_map_editor/";
const char kHandlesFolder[] = "models/handles_map_editor/";
const char kSelectionPrefix[] = "models/cellwright/selection_";

constexpr float kVoxel = 128.0f;
constexpr float kHalfVoxel = kVoxel / 2.0f;
// The sub-voxel grid of item surfaces has four cells a side.
constexpr float kSubVoxel = kVoxel / 4.0f;
// A whole-voxel item stands on its floor, a little narrower and lower than
// the voxel, so that neighbours stay apart.
const Box kWholeVoxel{{{-48.0f, -48.0f, -kHalfVoxel}}, {{48.0f, 48.0f, 32.0f}}};
// An item that occupies a face lies on it as a pad this thick and this far
// in from the voxel's edges.
constexpr float kPadThickness = 16.0f;
constexpr float kPadInset = 8.0f;
// An item that names no voxel gets a small block on its floor.
const Box kNoVoxel{{{-24.0f, -24.0f, -kHalfVoxel}}, {{24.0f, 24.0f, -16.0f}}};

// The bone-mask bit the editor sets up bones with when the host keeps no
// per-model value.
constexpr int kDrawnBoneFlag = 0x400;

// Colours step round the hue circle by the golden ratio, so that item types
// next to each other in the file differ clearly.
constexpr double kHueStep = 0.6180339887;
constexpr double kSaturation = 0.6;
constexpr double kValue = 0.95;
// Handles and icons are white; the editor tints them with its own colours.
constexpr std::array<uint8_t, 4> kWhite{{255, 255, 255, 255}};

// 3DS chunk ids and the file version the editor's reader accepts.
constexpr uint16_t kChunkMain = 0x4D4D;
constexpr uint16_t kChunkVersion = 0x0002;
constexpr uint16_t kChunkEditor = 0x3D3D;
constexpr uint16_t kChunkNamedObject = 0x4000;
constexpr uint16_t kChunkTriangleMesh = 0x4100;
constexpr uint16_t kChunkVertexList = 0x4110;
constexpr uint16_t kChunkFaceList = 0x4120;
constexpr int32_t k3dsVersion = 3;
constexpr size_t kChunkHeaderBytes = 6;

// The editor's handle meshes and their shapes, in model units around the
// handle's anchor: grips are small blocks, rings and plates lie flat a
// quarter voxel below the anchor, where the handles' pick zones lie.
struct HandleShape
{
    const char* name;
    std::vector<Box> boxes;
};

Box Cube(float cx, float cy, float cz, float half)
{
    return Box{{{cx - half, cy - half, cz - half}}, {{cx + half, cy + half, cz + half}}};
}

Box Plate(float half, float z, float thickness)
{
    return Box{{{-half, -half, z - thickness}}, {{half, half, z + thickness}}};
}

// A square ring of four bars.
std::vector<Box> Ring(float inner, float outer, float z, float thickness)
{
    return {Box{{{-outer, -outer, z - thickness}}, {{outer, -inner, z + thickness}}},
            Box{{{-outer, inner, z - thickness}}, {{outer, outer, z + thickness}}},
            Box{{{-outer, -inner, z - thickness}}, {{-inner, inner, z + thickness}}},
            Box{{{inner, -inner, z - thickness}}, {{outer, inner, z + thickness}}}};
}

const std::vector<HandleShape>& HandleShapes()
{
    constexpr float kRingZ = -32.0f;
    static const std::vector<HandleShape> shapes = {
        {"handle_grip_sphere", {Cube(0, 0, 0, 16)}},
        {"handle_grip_diamond", {Cube(0, 0, 0, 14)}},
        {"handle_grip_square", {Cube(0, 0, 0, 14)}},
        {"handle_grip_arrow", {Cube(0, 0, 0, 14)}},
        {"handle_pos_4way", {Plate(64, kRingZ, 2)}},
        {"rotation", Ring(56, 72, kRingZ, 2)},
        {"rotation45", Ring(56, 72, kRingZ, 2)},
        {"rotationgrip", {Cube(-64, 0, kRingZ, 12)}},
        {"handle5way", {Plate(64, kRingZ, 2)}},
        {"handle6way", {Plate(64, kRingZ, 2)}},
        {"handle6waygrip", {Cube(0, 0, kRingZ + 8, 12)}},
        {"handle_grip_resize", {Cube(0, 0, 0, 10)}},
    };
    return shapes;
}

std::array<uint8_t, 4> ItemTypeColour(int typeIndex)
{
    const double hue = fmod(typeIndex * kHueStep, 1.0) * 6.0;
    const int sector = int(hue);
    const double f = hue - sector;
    const double p = kValue * (1.0 - kSaturation), q = kValue * (1.0 - kSaturation * f),
                 t = kValue * (1.0 - kSaturation * (1.0 - f));
    const double rgb[6][3] = {{kValue, t, p}, {q, kValue, p}, {p, kValue, t},
                              {p, q, kValue}, {t, p, kValue}, {kValue, p, q}};
    std::array<uint8_t, 4> colour{{0, 0, 0, 255}};
    for (size_t channel = 0; channel < 3; ++channel)
        colour[channel] = uint8_t(lround(rgb[sector % 6][channel] * 255.0));
    return colour;
}

// The first child of that exact name (the definition reader compares block
// names exactly), or null.
const KeyValues* ChildNamed(const KeyValues* parent, const char* name)
{
    for (const KeyValues* child = parent ? parent->FirstChild() : nullptr; child; child = child->NextSibling())
        if (strcmp(child->KeyName(), name) == 0)
            return child;
    return nullptr;
}

// A vector value: up to three numbers, rounded half away from zero.
std::array<int, 3> IntVector(KeyValues* key, const char* name)
{
    float parts[3] = {0.0f, 0.0f, 0.0f};
    sscanf(key->ReadString(name, ""), "%f %f %f", &parts[0], &parts[1], &parts[2]);
    return {{int(lroundf(parts[0])), int(lroundf(parts[1])), int(lroundf(parts[2]))}};
}

void Grow(Box& box, const Box& part)
{
    for (size_t axis = 0; axis < 3; ++axis)
    {
        box.min[axis] = std::min(box.min[axis], part.min[axis]);
        box.max[axis] = std::max(box.max[axis], part.max[axis]);
    }
}

// The pad on the face a surface normal names: an item on a floor (normal +z)
// lies on the voxel's bottom.
Box FacePad(const std::array<int, 3>& normal)
{
    constexpr float kEdge = kHalfVoxel - kPadInset;
    Box pad{{{-kEdge, -kEdge, -kEdge}}, {{kEdge, kEdge, kEdge}}};
    for (size_t axis = 0; axis < 3; ++axis)
    {
        if (normal[axis] > 0)
        {
            pad.min[axis] = -kHalfVoxel;
            pad.max[axis] = -kHalfVoxel + kPadThickness;
        }
        else if (normal[axis] < 0)
        {
            pad.min[axis] = kHalfVoxel - kPadThickness;
            pad.max[axis] = kHalfVoxel;
        }
    }
    return pad;
}

Box SubVoxelCell(const std::array<int, 3>& cell)
{
    Box box;
    for (size_t axis = 0; axis < 3; ++axis)
    {
        box.min[axis] = cell[axis] * kSubVoxel - kHalfVoxel;
        box.max[axis] = box.min[axis] + kSubVoxel;
    }
    return box;
}

// The shape of one occupied voxel around the voxel's own centre: the whole
// voxel, or what its surfaces cover.
Box VoxelShape(KeyValues* voxel)
{
    bool any = false;
    Box shape{};
    bool surfaces = false;
    for (KeyValues* entry = voxel->FirstChild(); entry; entry = entry->NextSibling())
    {
        surfaces = surfaces || strcmp(entry->KeyName(), "Surface") == 0;
        if (!surfaces)
            continue;
        const bool hasPos = entry->LookupPath("Pos") != nullptr, hasNormal = entry->LookupPath("Normal") != nullptr;
        if (!hasPos && !hasNormal)
            continue;
        const Box part = hasPos ? SubVoxelCell(IntVector(entry, "Pos")) : FacePad(IntVector(entry, "Normal"));
        if (any)
            Grow(shape, part);
        else
            shape = part;
        any = true;
    }
    return any ? shape : kWholeVoxel;
}

std::vector<Box> ItemBoxes(KeyValues* item)
{
    std::vector<Box> boxes;
    const KeyValues* voxels = ChildNamed(item->LookupPath("Exporting"), "OccupiedVoxels");
    for (KeyValues* voxel = voxels ? voxels->FirstChild() : nullptr; voxel; voxel = voxel->NextSibling())
    {
        if (strcmp(voxel->KeyName(), "Voxel") != 0)
            continue;
        const std::array<int, 3> at = IntVector(voxel, "Pos");
        Box box = VoxelShape(voxel);
        for (size_t axis = 0; axis < 3; ++axis)
        {
            box.min[axis] += at[axis] * kVoxel;
            box.max[axis] += at[axis] * kVoxel;
        }
        boxes.push_back(box);
    }
    if (boxes.empty())
        boxes.push_back(kNoVoxel);
    return boxes;
}

std::string SelectionPathOf(const std::string& modelName)
{
    std::string name = modelName;
    const size_t extension = name.rfind(".mdl");
    if (extension != std::string::npos && extension + 4 == name.size())
        name.replace(extension, 4, ".3ds");
    return kSelectionPrefix + name;
}

class Planner
{
public:
    explicit Planner(std::vector<ContentModel>& models) : m_Models(models) {}

    void Add(ContentModel model)
    {
        if (m_Paths.insert(model.modelPath).second)
            m_Models.push_back(std::move(model));
    }

    void AddItem(KeyValues* item, int typeIndex)
    {
        const std::vector<Box> boxes = ItemBoxes(item);
        const std::array<uint8_t, 4> colour = ItemTypeColour(typeIndex);
        for (const KeyValues* subType = ChildNamed(item->LookupPath("Editor"), "SubType"); subType;
             subType = subType->NextSibling())
        {
            if (strcmp(subType->KeyName(), "SubType") != 0)
                continue;
            for (KeyValues* model = subType->FirstChild(); model; model = model->NextSibling())
            {
                if (strcmp(model->KeyName(), "Model") != 0)
                    continue;
                const std::string name = model->ReadString("ModelName", "error.mdl");
                Add(ContentModel{kPropsFolder + name, SelectionPathOf(name), boxes, colour});
            }
        }
    }

    void AddRenderables(KeyValues* renderables)
    {
        for (KeyValues* item = renderables->FirstChild(); item; item = item->NextSibling())
        {
            const std::string name = item->ReadString("Model", "");
            if (strcmp(item->KeyName(), "Item") == 0 && !name.empty())
                Add(ContentModel{kPropsFolder + name, std::string(), {Cube(0, 0, 0, 12)}, kWhite});
        }
    }

    void AddHandles()
    {
        for (const HandleShape& handle : HandleShapes())
            Add(ContentModel{std::string(kHandlesFolder) + handle.name + ".mdl",
                             std::string(kSelectionPrefix) + handle.name + ".3ds", handle.boxes, kWhite});
    }

private:
    std::vector<ContentModel>& m_Models;
    std::set<std::string> m_Paths;
};

// ---- Meshes ----

// Corners of a box face, counter-clockwise seen from outside, as indices
// into (min or max) per axis: bit 0 x, bit 1 y, bit 2 z.
constexpr int kFaceCorners[6][4] = {
    {0, 4, 6, 2}, {1, 3, 7, 5},  // -x, +x
    {0, 1, 5, 4}, {2, 6, 7, 3},  // -y, +y
    {0, 2, 3, 1}, {4, 5, 7, 6},  // -z, +z
};

std::array<float, 3> Corner(const Box& box, int corner)
{
    return {{(corner & 1) ? box.max[0] : box.min[0], (corner & 2) ? box.max[1] : box.min[1],
             (corner & 4) ? box.max[2] : box.min[2]}};
}

standin::ModelMesh BoxMesh(const ContentModel& model)
{
    standin::ModelMesh mesh;
    mesh.colour = model.colour;
    for (const Box& box : model.boxes)
    {
        for (int face = 0; face < 6; ++face)
        {
            const int32_t first = int32_t(mesh.vertices.size());
            float normal[3] = {0.0f, 0.0f, 0.0f};
            normal[face / 2] = (face % 2) ? 1.0f : -1.0f;
            for (int corner : kFaceCorners[face])
            {
                const std::array<float, 3> at = Corner(box, corner);
                mesh.vertices.push_back({{at[0], at[1], at[2]}, {normal[0], normal[1], normal[2]}});
            }
            mesh.triangles.push_back({{first, first + 1, first + 2}});
            mesh.triangles.push_back({{first, first + 2, first + 3}});
        }
    }
    return mesh;
}

template <typename T>
void Put(std::vector<uint8_t>& bytes, T value)
{
    const uint8_t* first = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), first, first + sizeof(value));
}

// A chunk around its body.
std::vector<uint8_t> Chunk(uint16_t id, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> chunk;
    Put(chunk, id);
    Put(chunk, uint32_t(kChunkHeaderBytes + body.size()));
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

std::vector<uint8_t> Joined(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> joined;
    for (const std::vector<uint8_t>& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

bool WriteFileReplacing(const fs::path& path, const std::vector<uint8_t>& bytes, std::string* error)
{
    std::error_code failure;
    fs::create_directories(path.parent_path(), failure);
    const fs::path partial = path.string() + ".partial";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!file.good())
            failure = std::make_error_code(std::errc::io_error);
    }
    if (!failure)
        fs::rename(partial, path, failure);
    if (!failure)
        return true;
    fs::remove(partial, failure);
    *error = "cannot write " + path.string();
    return false;
}

}  // namespace

bool PlanContentModels(const std::string& itemDefinitionText, std::vector<ContentModel>* models, std::string* error)
{
    KeyValues* root = new KeyValues("ItemData");
    if (!root->LoadFromText("editoritems.txt", itemDefinitionText.c_str()))
    {
        KeyValues::Destroy(root);
        *error = "the item definitions cannot be read";
        return false;
    }
    Planner planner(*models);
    int typeIndex = 0;
    for (KeyValues* child = root->FirstChild(); child; child = child->NextSibling())
    {
        if (strcmp(child->KeyName(), "Item") == 0 && *child->ReadString("Type", "") != '\0')
            planner.AddItem(child, typeIndex++);
        else if (strcmp(child->KeyName(), "Renderables") == 0)
            planner.AddRenderables(child);
    }
    planner.AddHandles();
    KeyValues::Destroy(root);
    return true;
}

std::vector<uint8_t> StudioModelFile(const ContentModel& model)
{
    // One bone at the origin and one looping sequence of an animation that
    // leaves it there: every animation the editor asks for plays it.
    studiotest::BoneAnimDef resting;
    resting.bone = 0;
    studiotest::AnimationDef still;
    still.frameCount = 2;
    still.data = studiotest::BoneChain({resting});
    studiotest::SequenceSpec looping;
    looping.flags = StudioSequenceDesc::LOOPING;
    const std::string name = model.modelPath.substr(model.modelPath.find('/', strlen("models/")) + 1);
    auto data = studiotest::StudioModelBuilder(name)
                    .Bone(-1, kDrawnBoneFlag)
                    .BonePose(Vec3(0, 0, 0), Quat(0, 0, 0, 1), RadianAngles(0, 0, 0))
                    .Animation(still)
                    .Sequence(looping)
                    .Build();
    studiotest::SetGrid(*data, 0, 1, 1, {0});
    studiotest::SetNoAxes(*data, 0);
    std::vector<uint8_t> bytes(data->Bytes(), data->Bytes() + data->Size());
    standin::AppendModelMesh(bytes, BoxMesh(model));
    return bytes;
}

std::vector<uint8_t> SelectionMeshFile(const ContentModel& model)
{
    const standin::ModelMesh mesh = BoxMesh(model);
    std::vector<uint8_t> vertices, faces;
    Put(vertices, uint16_t(mesh.vertices.size()));
    for (const standin::ModelMesh::Vertex& vertex : mesh.vertices)
        for (float coordinate : vertex.position)
            Put(vertices, coordinate / kVoxel);
    Put(faces, uint16_t(mesh.triangles.size()));
    for (const std::array<int32_t, 3>& triangle : mesh.triangles)
    {
        for (int32_t corner : triangle)
            Put(faces, uint16_t(corner));
        Put(faces, uint16_t(0));
    }
    std::vector<uint8_t> version;
    Put(version, k3dsVersion);
    const std::vector<uint8_t> name = {'s', 'e', 'l', 'e', 'c', 't', 'i', 'o', 'n', 0};
    const std::vector<uint8_t> object = Chunk(
        kChunkNamedObject,
        Joined({name, Chunk(kChunkTriangleMesh,
                            Joined({Chunk(kChunkVertexList, vertices), Chunk(kChunkFaceList, faces)}))}));
    return Chunk(kChunkMain, Joined({Chunk(kChunkVersion, version), Chunk(kChunkEditor, object)}));
}

bool WriteContentModels(const std::vector<ContentModel>& models, const std::string& contentFolder,
                        std::string* error)
{
    for (const ContentModel& model : models)
    {
        if (!WriteFileReplacing(fs::path(contentFolder) / model.modelPath, StudioModelFile(model), error))
            return false;
        if (!model.selectionPath.empty() &&
            !WriteFileReplacing(fs::path(contentFolder) / model.selectionPath, SelectionMeshFile(model), error))
            return false;
    }
    return true;
}

}  // namespace contentgen
