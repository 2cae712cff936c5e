// The headless game's item models, made from the item definition file: for
// every model an item subtype names, a studio model of boxes (shape and size
// from the item's occupied voxels, one colour per item type) in the model
// file format the stand-in model cache serves, and the 3DS selection mesh
// the editor picks it by; the same for the editor's handle meshes and for
// the renderables the file names. Their output is committed under content/,
// where the host lays it out for a session; a test keeps the two in step.
#pragma once

#include <stdint.h>

#include <array>
#include <string>
#include <vector>

namespace contentgen {

// An axis-aligned box in model units (128 to a voxel; the origin is the
// centre of the item's voxel, +z its up).
struct Box
{
    std::array<float, 3> min;
    std::array<float, 3> max;
};

// One model to write, with its files' paths below the content folder.
struct ContentModel
{
    std::string modelPath;      // the studio model
    std::string selectionPath;  // the 3DS selection mesh; empty for none
    std::vector<Box> boxes;
    std::array<uint8_t, 4> colour;
};

// Every model of the item definition text (its "Item" blocks' subtypes and
// its renderables) and every handle mesh, in a fixed order; each path once.
// False with the error when the text cannot be read.
bool PlanContentModels(const std::string& itemDefinitionText, std::vector<ContentModel>* models, std::string* error);

// The bytes of a model's two files.
std::vector<uint8_t> StudioModelFile(const ContentModel& model);
std::vector<uint8_t> SelectionMeshFile(const ContentModel& model);

// Writes every model's files below the content folder, each replacing an
// older one only once it is complete. False with the error on the first
// failure.
bool WriteContentModels(const std::vector<ContentModel>& models, const std::string& contentFolder,
                        std::string* error);

}  // namespace contentgen
