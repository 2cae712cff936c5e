// The plug-in's entry object: the one static CCellwright the game reaches
// through g_pCellwright. It owns the drawing state and the lists of loaded
// models and textures, whose indices are the model and texture ids.
#pragma once

#include "cellwright/core/linkseam.h"
#include "foundation/utldynarray.h"

class CImmDrawState;
class CPuzzleModel;
class IHostMaterial;

class CCellwright
{
public:
    // The host material to draw texture index with now: none for an index
    // outside the texture list; else the drawing state's override material
    // when one is set; else the texture's flashlight material during the
    // flashlight pass and its normal material otherwise.
    IHostMaterial* GetTextureMaterial(int textureIndex) const CW_LINK_SEAM;

    CImmDrawState* m_pDrawState = nullptr;
    CUtlDynArray<CPuzzleModel*> m_Models;
};

extern CCellwright* g_pCellwright CW_LINK_SEAM;
