// The entry object's records of the models and textures the editor draws.
// A record is made when the viewport first names the model or texture and
// lives until the entry object goes; asset loading fills it and a reset
// empties it again.
#pragma once

#include "cellwright/core/materialholder.h"
#include "cellwright/export/kmxtext.h"
#include "cellwright/host/defaultrenderable.h"
#include "cellwright/host/meshreader.h"
#include "foundation/utltext.h"
#include "host/modelinfo.h"
#include "math/angles.h"
#include "math/matrix3x4.h"
#include "math/vector.h"
#include "studio/studio.h"

class CImmDrawState;
class IHostRenderContext;

// One editor model: a studio model of the game's, which the host's model
// renderer draws as a renderable, or a selection mesh read from a 3DS file,
// which the editor draws itself.
class CPuzzleModel : public CDefaultClientRenderable
{
public:
    // Bones the pose arrays of one bone set-up hold; a model with more is
    // not posed.
    static constexpr int kMaxPoseBones = 256;
    // Models are stored in map units; the editor draws them in voxels.
    static constexpr float kDrawScale = 1.0f / kVoxelUnits;

    CPuzzleModel() = default;
    // The mesh flag follows the name; the folder flag says whether the
    // entry object still has to give the name its folder.
    CPuzzleModel(const CUtlText& name, bool resolveFolder);
    // The mesh goes first, then the header, then the name.
    ~CPuzzleModel() override = default;

    // Draws a loaded model at the current model matrix with the drawing
    // state's colour, light direction and lighting flags; wireframe draws a
    // mesh's triangle edges in red.
    void Render(bool wireframe, int sequence, float cycle);
    // Poses the model's last drawn sequence and cycle at the draw scale
    // and writes its bone-to-world matrices into the caller's array, which
    // holds one per model bone. False, building nothing, for a model with
    // more bones than a pose holds.
    bool BuildBoneTransforms(Matrix3x4* boneToWorld);
    // Bounds large enough for any chamber, so the host never culls a model.
    void QueryBounds(Vec3* mins, Vec3* maxs) const;
    // The bounds the host keeps for the model itself: a point, the draw scale
    // to each side.
    virtual void QueryTinyBounds(Vec3* mins, Vec3* maxs) const;
    // Appends a square of four new vertices (a, b, c, d in turn) and its two
    // triangles to the mesh.
    void AddMeshQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d);

    // ---- What the host's renderer asks ----

    // The model stands at the origin: Render bakes its place into its bones.
    const Vec3& GetRenderOrigin() override;
    const EulerAngles& GetRenderAngles() override;
    bool ShouldDraw() override;
    const HostModel* GetModel() override;
    bool SetupBones(Matrix3x4* boneToWorld, int maxBones, int boneMask, float currentTime) override;
    void GetRenderBounds(Vec3* mins, Vec3* maxs) override;
    void GetWorldSpaceBounds(Vec3* mins, Vec3* maxs) override;
    // The identity, made afresh at every call.
    const Matrix3x4& RenderableToWorldTransform() override;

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

private:
    // The bone mask the host's per-model record asks for.
    int BoneMaskFromModelData();
    // The mesh's triangles through the drawing layer: red edges, or filled
    // in the current colour.
    void DrawMesh(bool wireframe) const;
    // Hands the model to the host's studio renderer between the drawing
    // state's own matrix pushes and the model cache's lock.
    void DrawStudioModel(int sequence, float cycle);
    // Handles read the same from every side and in every pass; other models
    // take the view's light.
    void SetUpLights(const CImmDrawState& state) const;
    // Takes the model's place from the current model matrix, which then
    // becomes the identity: the place goes into the bones instead.
    void TakePlaceFromModelMatrix(IHostRenderContext& context);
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
