// The entry object's records of the models and textures the editor draws.
// A record is made when the viewport first names the model or texture and
// lives until the entry object goes; asset loading fills it and a reset
// empties it again.
#pragma once

#include "cellwright/core/linkseam.h"
#include "cellwright/core/materialholder.h"
#include "cellwright/host/meshreader.h"
#include "foundation/utltext.h"
#include "host/modelinfo.h"
#include "math/angles.h"
#include "math/vector.h"
#include "studio/studio.h"

// One editor model: a studio model of the game's, or a selection mesh read
// from a 3DS file.
class CPuzzleModel
{
public:
    CPuzzleModel() = default;
    // The mesh flag follows the name; the folder flag says whether the
    // entry object still has to give the name its folder.
    CPuzzleModel(const CUtlText& name, bool resolveFolder);
    CPuzzleModel(const CPuzzleModel&) = delete;
    CPuzzleModel& operator=(const CPuzzleModel&) = delete;

    // Draws the model at the current model matrix with the drawing state's
    // colour, light direction and lighting flags; wireframe draws the
    // outline of its triangles.
    void Render(bool wireframe, int sequence, float cycle) CW_LINK_SEAM;

    // Declared in the order the record is torn down backwards: the mesh
    // first, then the header, then the name.
    CUtlText m_Name;
    bool m_bSelectionMesh = false;  // the name holds "selection_": a 3DS mesh
    bool m_bHandleModel = false;    // found among the handle models: lit flat
    bool m_bResolveFolder = false;
    bool m_bLoaded = false;
    Vec3 m_Origin{0.0f, 0.0f, 0.0f};
    EulerAngles m_Angles{0.0f, 0.0f, 0.0f};
    int m_nSequence = -1;
    float m_flCycle = 0.0f;
    const HostModel* m_pHostModel = nullptr;
    // The host model cache's record of the model, fetched at the first bone
    // set-up after loading.
    const void* m_pModelData = nullptr;
    CStudioHdr m_Header;
    C3dsMesh m_Mesh;
};

// One editor texture and the two host materials it is drawn with.
class CPuzzleTexture
{
public:
    CPuzzleTexture(const CUtlText& name, bool resolveFolder) : m_Name(name), m_bResolveFolder(resolveFolder) {}
    // The vertex-lit material goes back first, then the unlit one.
    virtual ~CPuzzleTexture() = default;
    CPuzzleTexture(const CPuzzleTexture&) = delete;
    CPuzzleTexture& operator=(const CPuzzleTexture&) = delete;

    CUtlText m_Name;              // without ".png"
    bool m_bResolveFolder;        // the folder is still to be chosen at load
    MaterialHolder m_UnlitMaterial;
    MaterialHolder m_VertexLitMaterial;
};
