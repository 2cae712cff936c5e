// A six-sided brush of the map source text, built on the stack of the
// writer that needs it, and its sides with their planes and texture axes.
#pragma once

#include "cellwright/core/editorvector.h"
#include "foundation/utltext.h"

class CKMXBlockText;
struct CExportCounts;

// The texture modes a side can be given before its solid is built; each
// picks how the texture is laid over the face.
enum ExportTextureMode
{
    TEXTURE_MODE_CORNER = 0,         // starts at the face's lowest corner
    TEXTURE_MODE_STRETCH = 1,        // covers the face exactly once
    TEXTURE_MODE_BEAM = 2,           // hull edge beams
    TEXTURE_MODE_GLASS = 3,          // turned 45 degrees
    TEXTURE_MODE_PANEL = 4,          // quarter-unit texels
    TEXTURE_MODE_FIZZLER_FIELD = 5,
    TEXTURE_MODE_PRESET_ROTATION = 6,
    TEXTURE_MODE_LASER_FIELD = 7,
    TEXTURE_MODE_GOO_SURFACE = 8,
    TEXTURE_MODE_FLIP_PANEL_EDGE = 9,
};

// One texture direction of a side: the world axis the texture runs along
// and its shift in texels.
struct TextureAxis
{
    QVector3D direction;
    float shift;
};

// Kinds of CExportSolidSide::AlignTexture: which bound of the face the
// texture is pinned to.
enum TextureAlignKind
{
    ALIGN_NONE = 0,
    ALIGN_V_MIN = 1,
    ALIGN_V_MAX = 2,
    ALIGN_U_MIN = 3,
    ALIGN_CENTRE = 4,
    ALIGN_U_MAX = 5,
    ALIGN_FIT = 6,
};

// A side's material name, held in the side itself when short, as nearly
// all are: a text of its own cost an allocation for each side of every brush.
class ExportMaterialName
{
public:
    void Set(const CUtlText& name);
    const char* Text() const { return m_Long.CharCount() > 0 ? m_Long.Text() : m_Short; }

private:
    static constexpr int kShortCapacity = 64;  // the terminator included
    char m_Short[kShortCapacity] = "";
    CUtlText m_Long;  // a longer name, else empty
};

class CExportSolidSide
{
public:
    CExportSolidSide();

    // Must come before the build, which reads the mode.
    void SetMaterial(const CUtlText& material, int mode);
    // The three plane points, the face's fourth corner (for the texture fit
    // only); draws the side's id and chooses its texture axes.
    void SetPlane(const QVector3D& a, const QVector3D& b, const QVector3D& c, const QVector3D& d);
    // The "side" block.
    CUtlText FormatKMX() const;
    void AppendKMX(CKMXBlockText& out) const;

    // ---- Texture layout --------------------------------------------------------------
    void ComputeNormal();
    // The face (0..5: +x, +y, +z, -x, -y, -z) the normal points at most.
    int GetDominantFace() const;
    // Texel bounds of the points along the axes at the current scales,
    // shifts left out.
    void GetTextureBounds(const QVector3D (&points)[6], float& minU, float& minV, float& maxU,
                          float& maxV) const;
    void AlignTexture(int kind, const QVector3D (&extremes)[6]);
    // Turns both axes about the face's axis; the shifts restart at 0. The
    // rotation written to the text is the caller's to set.
    void RotateTextureAxes(float degrees);
    // Axis components and shifts within 0.001 of a whole number become
    // whole; shifts wrap at the texture size.
    void SnapTextureAxes();

    int m_nMode;
    QVector3D m_PointA, m_PointB, m_PointC;
    QVector3D m_PointD;
    ExportMaterialName m_Material;
    TextureAxis m_UAxis;
    TextureAxis m_VAxis;
    float m_flRotation;  // degrees; a preset value for TEXTURE_MODE_PRESET_ROTATION
    float m_flUScale;    // world units per texel
    float m_flVScale;
    float m_flTextureWidth;  // texels
    float m_flTextureHeight;
    QVector3D m_Normal;
    unsigned int m_nID;
    int m_nSmoothingGroups;
    // Planes only, for a count: no material is kept and no texture laid.
    bool m_bPlaneOnly;

private:
    void ApplyTextureMode(const QVector3D (&extremes)[6]);
    // The two modes that turn the texture only on some faces: a beam's
    // where its V axis leaves the face's plane, a flip panel edge's where the
    // edge runs up or along y on a floor or ceiling.
    void ApplyBeamTexture(const QVector3D (&extremes)[6]);
    void ApplyFlipPanelEdgeTexture(const QVector3D (&extremes)[6]);
    void TurnToFaceOrientation(bool laserRule);
    void AlignToLowestCorner(const QVector3D (&extremes)[6]);
};

// Of the four points: smallest x, largest x, smallest y, largest y,
// smallest z, largest z; among equal points the earliest.
void FindExtremePoints(const QVector3D& a, const QVector3D& b, const QVector3D& c, const QVector3D& d,
                       QVector3D (&out)[6]);

// Corners of the rectangle of half sizes a along axis2 and b along axis1:
// (+a, +b), (+a, -b), (-a, -b), (-a, +b).
void MakeFaceCorners(const QVector3D& axis1, const QVector3D& axis2, const QVector3D& centre, float a, float b,
                     QVector3D (&out)[4]);

// Sides come out in this order: 0 front (+A), 1 back (-A), 2 +B, 3 -B,
// 4 -n, 5 +n, with n = B x A.
class CExportSolid
{
public:
    enum { SIDE_COUNT = 6 };

    CExportSolid();
    // A solid for a writer without output is built for its count alone: its
    // sides get their planes but no materials or texture layout, which the
    // counting pass of every tick would pay for in vain.
    explicit CExportSolid(const CUtlText* output);
    CExportSolid(const CExportSolid&) = delete;
    CExportSolid& operator=(const CExportSolid&) = delete;

    void SetSidesFromCorners(const QVector3D (&front)[4], const QVector3D (&back)[4]);
    // The front face is centred on centre facing along A, size.x wide along
    // n and size.y along B; the brush reaches size.z behind it. Inset
    // shrinks the back face by the depth on every edge.
    void BuildFromAxes(const QVector3D& centre, const QVector3D& axisA, const QVector3D& axisB,
                       const QVector3D& size, bool inset);
    // The axis-aligned box between two corners in any order.
    void BuildBox(const QVector3D& corner1, const QVector3D& corner2);
    // Writes the "solid" block when output is given; counts the brush and
    // its compiled sides either way.
    void Export(CExportCounts& counts, CUtlText* output) const;
    // The sides the map compiler will give the brush after bevelling it.
    int CountCompiledSides() const;


    CExportSolidSide m_Sides[SIDE_COUNT];
    QVector3D m_Mins;
    QVector3D m_Maxs;
    bool m_bInset;
};
