// The signage table: the textures and materials of antlines and signs, and
// the sequence of signage shapes handed to new connections.
#pragma once

#include "foundation/utltext.h"

class CSignageTable
{
public:
    static constexpr int kAntlineTextureCount = 3;
    static constexpr int kShapeCount = 10;
    static constexpr int kIndicatorCount = 2;
    static constexpr int kDoorExitCount = 4;
    static constexpr int kIndicatorLightCount = 3;
    static constexpr int kSignageMaterialCount = 4;

    // Fills the material names; texture indices stay 0 until LoadTextures.
    CSignageTable();
    CSignageTable(const CSignageTable&) = delete;
    CSignageTable& operator=(const CSignageTable&) = delete;

    // Asks the viewport's texture cache for every image the table names.
    void LoadTextures();

    // Texture indices of the view's texture cache; 0 before LoadTextures and
    // for an index outside the group.
    int GetAntlineTexture(int i) const;
    int GetShapeTexture(int i) const;
    int GetIndicatorTexture(int i) const;
    int GetDoorExitTexture(int i) const;

    // Map material names; empty for an index outside the group.
    const CUtlText& GetIndicatorLightMaterial(int i) const;
    const CUtlText& GetShapeMaterial(int i) const;
    const CUtlText& GetSignageMaterial(int i) const;

    // The shape for the next connection; the sequence cycles through all ten.
    int NextShapeIndex()
    {
        const int shape = m_nNextShape;
        m_nNextShape = (m_nNextShape + 1) % kShapeCount;
        return shape;
    }
    void ResetShapeIndex() { m_nNextShape = 0; }

private:
    int m_AntlineTextures[kAntlineTextureCount] = {};
    int m_ShapeTextures[kShapeCount] = {};
    int m_IndicatorTextures[kIndicatorCount] = {};
    int m_DoorExitTextures[kDoorExitCount] = {};
    CUtlText m_IndicatorLightMaterials[kIndicatorLightCount];
    CUtlText m_ShapeMaterials[kShapeCount];
    CUtlText m_SignageMaterials[kSignageMaterialCount];
    int m_nNextShape = 0;
};

// The one table of the editor.
CSignageTable& GetSignageTable();
