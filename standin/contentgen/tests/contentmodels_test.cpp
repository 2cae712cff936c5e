// The item models and selection meshes under content/: what the generator
// writes for the shipped item definitions, byte for byte, with the shapes it
// gives the items.
#include "standin/contentgen/contentmodels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "standin/game/modelfile.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string instead of stopping the test, so a missing
// committed file shows up below as a mismatch with the generated bytes. Binary mode keeps the
// bytes as they are on disk.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Model and selection paths are relative to this folder, so they are joined to it as they stand.
const fs::path kContent = fs::path(CW_SOURCE_ROOT) / "content";

// A gtest ASSERT needs a function returning void, so a planning failure is only recorded here and
// the list is returned whatever it holds. Callers that need models have to check for themselves.
std::vector<contentgen::ContentModel> ShippedModels()
{
    std::vector<contentgen::ContentModel> models;
    std::string error;
    EXPECT_TRUE(contentgen::PlanContentModels(ReadBytes(kContent / "editoritems.txt"), &models, &error)) << error;
    return models;
}

// The result points into the caller's vector and is valid only while that vector lives unchanged.
// Null means no model has exactly this path.
const contentgen::ContentModel* Find(const std::vector<contentgen::ContentModel>& models, const std::string& path)
{
    for (const contentgen::ContentModel& model : models)
        if (model.modelPath == path)
            return &model;
    return nullptr;
}

// Checks both directions: each planned file must match its committed bytes, and each committed
// file under models must be a planned one. The second half catches leftovers after an item is
// renamed or dropped.
TEST(ContentModelsTest, TheCommittedModelsAreWhatTheGeneratorWritesAndNothingElse)
{
    const std::vector<contentgen::ContentModel> models = ShippedModels();
    ASSERT_FALSE(models.empty());
    std::set<std::string> expected;
    for (const contentgen::ContentModel& model : models)
    {
        const std::vector<uint8_t> studio = contentgen::StudioModelFile(model);
        // Compared as a flag: a dump of both files would bury the message.
        EXPECT_TRUE(ReadBytes(kContent / model.modelPath) == std::string(studio.begin(), studio.end()))
            << model.modelPath << " differs from the generator's: run contentgen content/editoritems.txt content";
        expected.insert(model.modelPath);
        if (model.selectionPath.empty())
            continue;
        const std::vector<uint8_t> mesh = contentgen::SelectionMeshFile(model);
        EXPECT_TRUE(ReadBytes(kContent / model.selectionPath) == std::string(mesh.begin(), mesh.end()))
            << model.selectionPath << " differs from the generator's";
        expected.insert(model.selectionPath);
    }
    // Only the models folder is walked, so the definition file beside it is not reported. Paths
    // are made relative with forward slashes because they are looked up as text among the planned
    // paths.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kContent / "models"))
    {
        if (!entry.is_regular_file())
            continue;
        EXPECT_EQ(expected.count(fs::relative(entry.path(), kContent).generic_string()), 1u)
            << entry.path() << " is not the generator's";
    }
}

TEST(ContentModelsTest, EveryModelIsOneTheStandInServesWithItsMeshOfBoxes)
{
    for (const contentgen::ContentModel& model : ShippedModels())
    {
        const std::vector<uint8_t> bytes = contentgen::StudioModelFile(model);
        std::string error;
        // An ASSERT, so the mesh reader below gets only bytes that passed the check.
        ASSERT_TRUE(standin::CheckModelFile(bytes.data(), bytes.size(), &error)) << model.modelPath << ": " << error;
        const standin::ModelMesh mesh = standin::ReadModelMesh(bytes.data(), bytes.size());
        // A box has six faces of two triangles each, so a model of two boxes must give 24.
        EXPECT_EQ(mesh.triangles.size(), 12 * model.boxes.size()) << model.modelPath;
        EXPECT_EQ(mesh.colour, model.colour) << model.modelPath;
    }
}

TEST(ContentModelsTest, ShapesFollowTheItemsVoxelsAndColoursTheirType)
{
    const std::vector<contentgen::ContentModel> models = ShippedModels();
    struct Case
    {
        const char* what;
        const char* path;
        // With 128 units to a voxel centred on the origin, the floor lies at z = -64. The pad from
        // -56 to 56 and -64 to -48 is thus 112 wide and 16 high, and the cube is 96 along each
        // axis.
        contentgen::Box firstBox;
        size_t boxes;
    };
    const Case cases[] = {
        {"a floor face: a pad on the voxel's floor",
         "models/props_map_editor/cw_items/button_weighted.mdl", {{{-56, -56, -64}}, {{56, 56, -48}}}, 1},
        {"a whole voxel: a block standing on its floor", "models/props_map_editor/cw_items/cube_standard.mdl",
         {{{-48, -48, -64}}, {{48, 48, 32}}}, 1},
        {"a handle grip", "models/handles_map_editor/handle_grip_arrow.mdl", {{{-14, -14, -14}}, {{14, 14, 14}}}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const contentgen::ContentModel* model = Find(models, c.path);
        // Both ASSERTs guard what follows: the first the use of the pointer, the second the access
        // to boxes[0].
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->boxes.size(), c.boxes);
        EXPECT_EQ(model->boxes[0].min, c.firstBox.min);
        EXPECT_EQ(model->boxes[0].max, c.firstBox.max);
    }
    // Subtypes of one type share its colour; another type has its own.
    EXPECT_EQ(Find(models, "models/props_map_editor/cw_items/button_cube.mdl")->colour,
              Find(models, "models/props_map_editor/cw_items/button_weighted.mdl")->colour);
    EXPECT_NE(Find(models, "models/props_map_editor/cw_items/button_pedestal.mdl")->colour,
              Find(models, "models/props_map_editor/cw_items/button_weighted.mdl")->colour);
    EXPECT_EQ(Find(models, "models/props_map_editor/cw_items/button_cube.mdl")->selectionPath,
              "models/cellwright/selection_cw_items/button_cube.3ds");
}

}  // namespace
