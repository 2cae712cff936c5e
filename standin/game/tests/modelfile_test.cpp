// The headless game's model files: what the stand-in accepts, what it refuses
// and why, and the mesh it reads back; and a file served through the model
// information by name.
#include "standin/game/modelfile.h"

#include <string.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "standin/game/filesystem_standin.h"
#include "standin/game/modelcache_standin.h"
#include "standin/game/modelinfo_standin.h"
#include "tests/support/studiomodelbuilder.h"

namespace fs = std::filesystem;

namespace {

// A one-bone model with a one-triangle mesh.
std::vector<uint8_t> GoodModel()
{
    // The second bone hangs from the first. With two bones a parent index of 1 names a bone that
    // exists, so the case below that sets it is refused for its order and not its range.
    auto data = studiotest::StudioModelBuilder("tri").Bone(-1, 0).Bone(0, 0).Sequence().Build();
    // Copied out of the builder's data into a vector, which can grow by the mesh block and be
    // spoiled byte by byte.
    std::vector<uint8_t> bytes(data->Bytes(), data->Bytes() + data->Size());
    standin::ModelMesh mesh;
    mesh.colour = {{10, 20, 30, 255}};
    // Each vertex is a position and then a normal; all three normals point along +z.
    mesh.vertices = {{{0, 0, 0}, {0, 0, 1}}, {{64, 0, 0}, {0, 0, 1}}, {{0, 64, 0}, {0, 0, 1}}};
    mesh.triangles = {{{0, 1, 2}}};
    // The mesh block goes at the end, and its last four bytes are the last corner of the last
    // triangle. The case that writes at size - 4 relies on that.
    standin::AppendModelMesh(bytes, mesh);
    return bytes;
}

// Copies bytes, so the offset needn't be aligned. It isn't checked: offset + 4 must lie within the
// vector.
void PutInt(std::vector<uint8_t>& bytes, size_t offset, int32_t value)
{
    memcpy(bytes.data() + offset, &value, sizeof(value));
}

int32_t IntAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    int32_t value;
    memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

TEST(ModelFileTest, AGoodFileIsAcceptedAndItsMeshReadBack)
{
    const std::vector<uint8_t> bytes = GoodModel();
    std::string error;
    // An ASSERT, because a refused file reads back as an empty mesh and the indexing below would
    // run past its end.
    ASSERT_TRUE(standin::CheckModelFile(bytes.data(), bytes.size(), &error)) << error;
    const standin::ModelMesh mesh = standin::ReadModelMesh(bytes.data(), bytes.size());
    EXPECT_EQ(mesh.colour, (std::array<uint8_t, 4>{{10, 20, 30, 255}}));
    ASSERT_EQ(mesh.vertices.size(), 3u);
    EXPECT_EQ(mesh.vertices[1].position[0], 64.0f);
    EXPECT_EQ(mesh.vertices[2].normal[2], 1.0f);
    ASSERT_EQ(mesh.triangles.size(), 1u);
    EXPECT_EQ(mesh.triangles[0], (std::array<int32_t, 3>{{0, 1, 2}}));
}

TEST(ModelFileTest, FilesTheStandInCannotServeSafelyAreRefusedWithTheReason)
{
    const std::vector<uint8_t> good = GoodModel();
    // The block's place is read from the header, so a case can spoil a field relative to it
    // whatever the builder put in front.
    const size_t mesh = size_t(IntAt(good, standin::kModelMeshOffsetOffset));
    struct Case
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
        const char* reason;
    };
    // Each case spoils one thing in a good file and names a part of the expected reason. Two sit
    // right at a limit: a mesh offset equal to the file's size starts one byte past the last, and
    // with 3 vertices the valid corners are 0 to 2, so 3 is the first bad one.
    const Case cases[] = {
        {"cut short", [](std::vector<uint8_t>& b) { b.resize(100); }, "shorter than a model header"},
        {"a length that is not the file's", [](std::vector<uint8_t>& b) { b.pop_back(); }, "length"},
        {"include models", [](std::vector<uint8_t>& b) { PutInt(b, 336, 1); }, "include models"},
        {"bones past the end", [](std::vector<uint8_t>& b) { PutInt(b, 156, 1 << 20); }, "bone records"},
        {"a negative sequence count", [](std::vector<uint8_t>& b) { PutInt(b, 188, -1); }, "sequence records"},
        {"a table offset past the end", [](std::vector<uint8_t>& b) { PutInt(b, 192, 0x7fffffff); },
         "sequence records"},
        {"a parent after its bone", [](std::vector<uint8_t>& b) { PutInt(b, size_t(IntAt(b, 160)) + 4, 1); },
         "bone 0 has parent 1"},
        {"a mesh block past the end",
         [](std::vector<uint8_t>& b) { PutInt(b, standin::kModelMeshOffsetOffset, int32_t(b.size())); },
         "mesh block"},
        {"more vertices than the file holds", [mesh](std::vector<uint8_t>& b) { PutInt(b, mesh + 4, 1 << 28); },
         "past the end"},
        {"a triangle naming a vertex it lacks",
         [](std::vector<uint8_t>& b) { PutInt(b, b.size() - 4, 3); }, "names vertex 3 of 3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every case starts from a fresh copy, so no damage carries over to the next.
        std::vector<uint8_t> bytes = good;
        c.spoil(bytes);
        std::string error;
        EXPECT_FALSE(standin::CheckModelFile(bytes.data(), bytes.size(), &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // Reading a refused file gives an empty mesh, so a caller that skips the check gets no
        // vertices rather than bad ones.
        EXPECT_TRUE(standin::ReadModelMesh(bytes.data(), bytes.size()).vertices.empty());
    }
}

TEST(ModelFileTest, TheModelInformationServesFilesByNameOnceToldWhere)
{
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folder.
    const fs::path folder = fs::temp_directory_path() / ("modelfile_test_" + std::to_string(getpid()));
    fs::create_directories(folder / "models");
    const std::vector<uint8_t> good = GoodModel();
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before anything reads it.
    std::ofstream(folder / "models/tri.mdl", std::ios::binary)
        .write(reinterpret_cast<const char*>(good.data()), std::streamsize(good.size()));
    std::ofstream(folder / "models/bad.mdl", std::ios::binary) << "not a model";

    standin::FileSystem files;
    files.AddSearchPath(folder.string(), "GAME");
    standin::ModelCache cache;
    standin::ModelInfo info;
    // Takes handle 1, so the first model loaded from a file has to get 2.
    info.AddModel("taken.mdl", 1);
    // This miss isn't remembered: the same name is found below once the files are connected.
    EXPECT_EQ(info.FindOrLoadModel("models/tri.mdl"), nullptr) << "only once told where";

    info.LoadFilesThrough(files, cache);
    const HostModel* model = info.FindOrLoadModel("models/tri.mdl");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->cacheHandle, 2) << "past the handles a test added";
    EXPECT_EQ(info.FindOrLoadModel("models/tri.mdl"), model) << "read once";
    // Loading also fills the cache, with the studio header and the mesh under the model's handle.
    ASSERT_NE(cache.StudioHeader(model->cacheHandle), nullptr);
    ASSERT_NE(cache.MeshOf(model->cacheHandle), nullptr);
    EXPECT_EQ(cache.MeshOf(model->cacheHandle)->triangles.size(), 1u);

    EXPECT_EQ(info.FindOrLoadModel("models/bad.mdl"), nullptr);
    EXPECT_EQ(info.FindOrLoadModel("models/missing.mdl"), nullptr);
    // Only the file that exists and fails the check is listed, with its name and reason. The
    // missing one gives null without an entry. The 11 bytes of bad.mdl are fewer than a header
    // has.
    ASSERT_EQ(info.RefusedFiles().size(), 1u);
    EXPECT_EQ(info.RefusedFiles()[0], "models/bad.mdl: not a model file: shorter than a model header");
    fs::remove_all(folder);
}

}  // namespace
