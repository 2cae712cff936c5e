/*
 * Turns the fixed image and material names of antlines and signs into a table that other code
 * reads by small index. The constructor copies in the material names, while texture indices need a
 * viewport and come later, when LoadTextures asks it for each image. Until then the texture
 * getters give 0, the same answer as for an index outside the group. All getters go through two
 * bounds-checked helpers, and a single global table is shared by its callers.
 */
#include "cellwright/items/signagetable.h"

#include "cellwright/core/viewservices.h"

namespace {

const char* const kAntlineImages[CSignageTable::kAntlineTextureCount] = {
    "antline_circle_full.png",
    "antline_circle_lumora.png",
    "antline_circle_hollow.png",
};

const char* const kIndicatorImages[CSignageTable::kIndicatorCount] = {
    "signage_indicator_unchecked.png",
    "signage_indicator_timer.png",
};

// Icon and overlay material of one shape share its index; the material
// numbers do not follow the icon order.
const char* const kShapeImages[CSignageTable::kShapeCount] = {
    "signage_shape_box.png",   "signage_shape_cross.png",    "signage_shape_dot.png",  "signage_shape_moon.png",
    "signage_shape_slash.png", "signage_shape_triangle.png", "signage_shape_sine.png", "signage_shape_star.png",
    "signage_shape_circle.png", "signage_shape_wavy.png",
};

// Entry i must stay the material of icon i above: index 0 pairs the box with shape05, index 2 the
// dot with shape01. Move an entry in both lists or in neither.
const char* const kShapeMaterials[CSignageTable::kShapeCount] = {
    "signage/shape05",
    "signage/shape04",
    "signage/shape01",
    "signage/shape02",
    "signage/signage_shape_slash",
    "signage/shape03",
    "signage/signage_shape_sine",
    "signage/signage_shape_star",
    "signage/signage_shape_circle",
    "signage/signage_shape_wavy",
};

// The index does not follow the number in the file name: 0 is doorexit02 and 1 is doorexit01.
const char* const kDoorExitImages[CSignageTable::kDoorExitCount] = {
    "signage_doorexit02.png",
    "signage_doorexit01.png",
    "signage_doorexit_coop_orange.png",
    "signage_doorexit_coop_blue.png",
};

template <int N>
int TextureAt(const int (&textures)[N], int i)
{
    return i >= 0 && i < N ? textures[i] : 0;
}

// A reference, not a copy: the counting pass names materials on every tick.
template <int N>
const CUtlText& MaterialAt(const CUtlText (&materials)[N], int i)
{
    // Static, so that the returned reference outlives the call.
    static const CUtlText none;
    return i >= 0 && i < N ? materials[i] : none;
}

// Both arrays share N, so a name list and an index array of different lengths do not compile.
template <int N>
void LoadGroup(IEditorViewServices& viewport, const char* const (&images)[N], int (&textures)[N])
{
    for (int i = 0; i < N; ++i)
        textures[i] = viewport.GetTextureId(images[i]);
}

}  // namespace

CSignageTable::CSignageTable()
{
    m_IndicatorLightMaterials[0] = "signage/indicator_lights/indicator_lights_floor";
    m_IndicatorLightMaterials[1] = "signage/indicator_lights/indicator_lights_corner_floor";
    for (int i = 0; i < kShapeCount; ++i)
        m_ShapeMaterials[i] = kShapeMaterials[i];
    m_SignageMaterials[0] = "signage/signage_exit";
    m_SignageMaterials[1] = "signage/signage_overlay_arrow";
}

// The order of the requests decides the indices a fresh texture cache hands out.
void CSignageTable::LoadTextures()
{
    IEditorViewServices* viewport = GetEditorViewServices();
    // Without a viewport the indices keep their present values, and a later call can still fill
    // them.
    if (!viewport)
        return;
    // The groups ask for 3, 2, 10 and 4 images, so the first shape is the sixth request and the
    // first door exit the sixteenth.
    LoadGroup(*viewport, kAntlineImages, m_AntlineTextures);
    LoadGroup(*viewport, kIndicatorImages, m_IndicatorTextures);
    LoadGroup(*viewport, kShapeImages, m_ShapeTextures);
    LoadGroup(*viewport, kDoorExitImages, m_DoorExitTextures);
}

int CSignageTable::GetAntlineTexture(int i) const { return TextureAt(m_AntlineTextures, i); }
int CSignageTable::GetShapeTexture(int i) const { return TextureAt(m_ShapeTextures, i); }
int CSignageTable::GetIndicatorTexture(int i) const { return TextureAt(m_IndicatorTextures, i); }
int CSignageTable::GetDoorExitTexture(int i) const { return TextureAt(m_DoorExitTextures, i); }

const CUtlText& CSignageTable::GetIndicatorLightMaterial(int i) const { return MaterialAt(m_IndicatorLightMaterials, i); }
const CUtlText& CSignageTable::GetShapeMaterial(int i) const { return MaterialAt(m_ShapeMaterials, i); }
const CUtlText& CSignageTable::GetSignageMaterial(int i) const { return MaterialAt(m_SignageMaterials, i); }

namespace {
// Built when the library loads, so that its texts exist before any edit.
CSignageTable g_SignageTable;
}  // namespace

CSignageTable& GetSignageTable() { return g_SignageTable; }
