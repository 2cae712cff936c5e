#include "cellwright/export/brushwinding.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <initializer_list>
#include <utility>

#include "cellwright/export/exportsolid.h"

namespace {

// ---- Polygon pool ----------------------------------------------------------------------
// The counting pass cuts polygons for every inset solid on every editor
// tick; the pool keeps them from going back and forth to the allocator. The
// capacities asked for stay small (4, then the point count plus 4 per cut);
// larger ones are not pooled.

constexpr int kPooledCapacities = 64;
// Plain pointers, never destroyed: the pooled polygons stay reachable for
// the life of the process.
SidePolygon_t* g_FreePolygons[kPooledCapacities];

bool IsPooledCapacity(int capacity) { return capacity >= 0 && capacity < kPooledCapacities; }

// ---- Clipping --------------------------------------------------------------------------

enum PointSideKind
{
    SIDE_FRONT = 0,
    SIDE_BACK = 1,
    SIDE_ON = 2,
};

struct PointSide
{
    float dist;
    int kind;
};

// Enough for the polygons of a brush of a few dozen planes without touching
// the heap; larger polygons take their table from it.
constexpr int kLocalPointSides = 68;

bool IsCrossing(const PointSide& a, const PointSide& b)
{
    return (a.kind == SIDE_FRONT && b.kind == SIDE_BACK) || (a.kind == SIDE_BACK && b.kind == SIDE_FRONT);
}

QVector3D CrossingPoint(const QVector3D& p, const QVector3D& next, float d, float dNext, const QVector3D& normal,
                        float dist)
{
    const float t = d / (d - dNext);
    QVector3D crossing;
    for (int axis = 0; axis < 3; ++axis)
    {
        // On an axial plane the coordinate is exact.
        if (normal[axis] == 1.0f)
            crossing[axis] = dist;
        else if (normal[axis] == -1.0f)
            crossing[axis] = -dist;
        else
            crossing[axis] = p[axis] + t * (next[axis] - p[axis]);
    }
    return crossing;
}

// ---- Bevels ----------------------------------------------------------------------------

QVector3D UnitAxis(int axis, float direction)
{
    QVector3D v;
    v[axis] = direction;
    return v;
}

// The first plane whose normal lies within 0.01 of the axis on every component.
int FindAxialPlane(const BrushEstimate_t& brush, const QVector3D& axis)
{
    for (int i = 0; i < brush.planes.Count(); ++i)
    {
        const QVector3D& normal = brush.planes[i].normal;
        if (fabsf(normal.x - axis.x) <= 0.01f && fabsf(normal.y - axis.y) <= 0.01f &&
            fabsf(normal.z - axis.z) <= 0.01f)
            return i;
    }
    return -1;
}

void PlaceAxialPlanes(BrushEstimate_t& brush)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        for (int step = 0; step < 2; ++step)
        {
            const float direction = step == 0 ? -1.0f : 1.0f;
            const int slot = 2 * axis + step;
            const QVector3D normal = UnitAxis(axis, direction);
            int found = FindAxialPlane(brush, normal);
            if (found < 0)
            {
                const float dist = direction > 0.0f ? brush.maxs[axis] : -brush.mins[axis];
                brush.AddPlane(normal, dist, true);
                found = brush.planes.Count() - 1;
            }
            if (slot < brush.planes.Count())
                std::swap(brush.planes[found], brush.planes[slot]);
        }
    }
}

bool HasPointInFront(const SidePolygon_t* polygon, const QVector3D& normal, float dist)
{
    if (!polygon)
        return false;
    for (int i = 0; i < polygon->count; ++i)
        if (Vec3Dot(polygon->points[i], normal) - dist > 0.1f)
            return true;
    return false;
}

// A candidate is kept unless a plane already has it or it would cut off a
// corner of the brush.
bool IsNewBevel(const BrushEstimate_t& brush, const QVector3D& normal, float dist)
{
    for (int i = 0; i < brush.planes.Count(); ++i)
    {
        const BrushPlaneSide_t& plane = brush.planes[i];
        if (PlanesMatch(plane, normal, dist, 0.01f, 0.01f) || HasPointInFront(plane.polygon, normal, dist))
            return false;
    }
    return true;
}

void AddEdgeBevels(BrushEstimate_t& brush, const QVector3D& start, const QVector3D& end)
{
    QVector3D edge = start - end;
    if (NormalizeVec3(edge) < 0.5f || SnapAxialNormal(edge))
        return;
    for (int axis = 0; axis < 3; ++axis)
    {
        for (const float direction : {-1.0f, 1.0f})
        {
            QVector3D normal;
            Vec3Cross(edge, UnitAxis(axis, direction), normal);
            if (NormalizeVec3(normal) < 0.5f)
                continue;
            const float dist = Vec3Dot(start, normal);
            if (IsNewBevel(brush, normal, dist))
                brush.AddPlane(normal, dist, true);
        }
    }
}

}  // namespace

// ---- Pool ------------------------------------------------------------------------------

SidePolygon_t* AllocSidePolygon(int capacity)
{
    if (IsPooledCapacity(capacity) && g_FreePolygons[capacity])
    {
        SidePolygon_t* polygon = g_FreePolygons[capacity];
        g_FreePolygons[capacity] = polygon->nextFree;
        polygon->nextFree = nullptr;
        polygon->count = 0;
        return polygon;
    }
    SidePolygon_t* polygon = new SidePolygon_t;
    polygon->points = new QVector3D[capacity > 0 ? capacity : 0];
    polygon->count = 0;
    polygon->capacity = capacity;
    polygon->nextFree = nullptr;
    return polygon;
}

void FreeSidePolygon(SidePolygon_t* polygon)
{
    if (!polygon)
        return;
    if (!IsPooledCapacity(polygon->capacity))
    {
        delete[] polygon->points;
        delete polygon;
        return;
    }
    polygon->nextFree = g_FreePolygons[polygon->capacity];
    g_FreePolygons[polygon->capacity] = polygon;
}

// ---- Polygons --------------------------------------------------------------------------

SidePolygon_t* MakeHugePolygonOnPlane(const QVector3D& normal, float dist)
{
    int majorAxis = 0;
    for (int axis = 1; axis < 3; ++axis)
        if (fabsf(normal[axis]) > fabsf(normal[majorAxis]))
            majorAxis = axis;
    QVector3D up = majorAxis == 2 ? QVector3D(1, 0, 0) : QVector3D(0, 0, 1);
    up = up - normal * Vec3Dot(up, normal);
    NormalizeVec3(up);
    QVector3D right;
    Vec3Cross(up, normal, right);
    up *= 65536.0f;
    right *= 65536.0f;

    const QVector3D origin = normal * dist;
    SidePolygon_t* polygon = AllocSidePolygon(4);
    polygon->points[0] = origin - right + up;
    polygon->points[1] = origin + right + up;
    polygon->points[2] = origin + right - up;
    polygon->points[3] = origin - right - up;
    polygon->count = 4;
    return polygon;
}

void ClipSidePolygon(SidePolygon_t*& polygon, const QVector3D& normal, float dist, float epsilon)
{
    const int count = polygon->count;
    PointSide localSides[kLocalPointSides];
    CUtlDynArray<PointSide> heapSides;
    PointSide* sides = localSides;
    if (count + 1 > kLocalPointSides)
    {
        heapSides.SetCount(count + 1);
        sides = heapSides.Base();
    }

    int kindCounts[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i)
    {
        const float d = Vec3Dot(polygon->points[i], normal) - dist;
        const int kind = d > epsilon ? SIDE_FRONT : (d < -epsilon ? SIDE_BACK : SIDE_ON);
        sides[i] = {d, kind};
        ++kindCounts[kind];
    }
    if (kindCounts[SIDE_FRONT] == 0)
    {
        FreeSidePolygon(polygon);
        polygon = nullptr;
        return;
    }
    if (kindCounts[SIDE_BACK] == 0)
        return;
    sides[count] = sides[0];

    // A convex polygon gains at most one point; a nearly degenerate one can
    // cross the plane more often, so room is made for every crossing.
    int crossings = 0;
    for (int i = 0; i < count; ++i)
        crossings += IsCrossing(sides[i], sides[i + 1]) ? 1 : 0;
    const int needed = kindCounts[SIDE_FRONT] + kindCounts[SIDE_ON] + crossings;
    SidePolygon_t* clipped = AllocSidePolygon(needed > count + 4 ? needed : count + 4);

    for (int i = 0; i < count; ++i)
    {
        const QVector3D& point = polygon->points[i];
        if (sides[i].kind != SIDE_BACK)
            clipped->points[clipped->count++] = point;
        if (!IsCrossing(sides[i], sides[i + 1]))
            continue;
        const QVector3D& next = polygon->points[(i + 1) % count];
        clipped->points[clipped->count++] =
            CrossingPoint(point, next, sides[i].dist, sides[i + 1].dist, normal, dist);
    }
    FreeSidePolygon(polygon);
    polygon = clipped;
}

// ---- Brushes ---------------------------------------------------------------------------

BrushEstimate_t::~BrushEstimate_t()
{
    for (int i = 0; i < planes.Count(); ++i)
        FreeSidePolygon(planes[i].polygon);
}

void BrushEstimate_t::AddPlane(const QVector3D& normal, float dist, bool bevel)
{
    planes.AddToTail(BrushPlaneSide_t{normal, dist, nullptr, bevel});
}

bool BuildBrushPolygons(BrushEstimate_t& brush)
{
    ResetBounds(brush.mins, brush.maxs);
    for (int i = 0; i < brush.planes.Count(); ++i)
    {
        SidePolygon_t* polygon = MakeHugePolygonOnPlane(brush.planes[i].normal, brush.planes[i].dist);
        for (int j = 0; j < brush.planes.Count() && polygon; ++j)
        {
            if (j == i || brush.planes[j].bevel)
                continue;
            ClipSidePolygon(polygon, -brush.planes[j].normal, -brush.planes[j].dist, 0.01f);
        }
        FreeSidePolygon(brush.planes[i].polygon);
        brush.planes[i].polygon = polygon;
        if (!polygon)
            continue;
        for (int k = 0; k < polygon->count; ++k)
            ExtendBoundsByPoint(polygon->points[k], brush.mins, brush.maxs);
    }
    return true;
}

void AddBrushBevelPlanes(BrushEstimate_t& brush)
{
    PlaceAxialPlanes(brush);
    if (brush.planes.Count() <= CExportSolid::SIDE_COUNT)
        return;
    // Bevels added here have no polygon, so the walk passes over them.
    for (int i = CExportSolid::SIDE_COUNT; i < brush.planes.Count(); ++i)
    {
        const SidePolygon_t* polygon = brush.planes[i].polygon;
        if (!polygon)
            continue;
        for (int k = 0; k < polygon->count; ++k)
            AddEdgeBevels(brush, polygon->points[k], polygon->points[(k + 1) % polygon->count]);
    }
}

void AddPlaneThroughPoints(BrushEstimate_t& brush, const QVector3D& a, const QVector3D& b, const QVector3D& c)
{
    QVector3D normal;
    float dist;
    PlaneFromThreePoints(a, b, c, normal, dist);
    brush.AddPlane(normal, dist, false);
}

int CountPlanesWithBevels(BrushEstimate_t& brush)
{
    BuildBrushPolygons(brush);
    AddBrushBevelPlanes(brush);
    return brush.planes.Count();
}

bool SnapAxialNormal(QVector3D& normal)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        const double component = normal[axis];
        if (fabs(component - 1.0) < 0.00001)
        {
            normal = UnitAxis(axis, 1.0f);
            return true;
        }
        if (fabs(component + 1.0) < 0.00001)
        {
            normal = UnitAxis(axis, -1.0f);
            return true;
        }
    }
    return false;
}

void SnapPlaneToAxis(QVector3D& normal, float& dist, const QVector3D& a, const QVector3D& b, const QVector3D& c)
{
    if (SnapAxialNormal(normal))
        dist = Vec3Dot((a + b + c) * 0.33333334f, normal);
    const int whole = RoundHalfAwayFromZero(dist);
    if (fabsf(dist - float(whole)) < 0.01f)
        dist = float(whole);
}

bool PlanesMatch(const BrushPlaneSide_t& plane, const QVector3D& normal, float dist, float normalEpsilon,
                 float distEpsilon)
{
    return fabsf(plane.normal.x - normal.x) < normalEpsilon && fabsf(plane.normal.y - normal.y) < normalEpsilon &&
           fabsf(plane.normal.z - normal.z) < normalEpsilon && fabsf(plane.dist - dist) < distEpsilon;
}

void PlaneFromThreePoints(const QVector3D& a, const QVector3D& b, const QVector3D& c, QVector3D& normal,
                          float& dist)
{
    Vec3Cross(a - b, c - b, normal);
    NormalizeVec3(normal);
    dist = Vec3Dot(a, normal);
    SnapPlaneToAxis(normal, dist, a, b, c);
}

// ---- Solids ----------------------------------------------------------------------------

namespace {

// The three points of each side's plane: all an estimate depends on.
struct SolidPlanePoints_t
{
    QVector3D points[CExportSolid::SIDE_COUNT][3];
};
static_assert(sizeof(SolidPlanePoints_t) == CExportSolid::SIDE_COUNT * 3 * 3 * sizeof(float),
              "the points compare and hash as plain bytes");

int EstimateCompiledSides(const SolidPlanePoints_t& planes)
{
    BrushEstimate_t brush;
    for (const QVector3D(&points)[3] : planes.points)
        AddPlaneThroughPoints(brush, points[0], points[1], points[2]);
    return CountPlanesWithBevels(brush);
}

// The counting pass asks on every tick for the same hulls the tick before
// asked for: the estimate, a function of the points alone, is kept by their
// exact bytes. Whatever the last pass or this one asked for stays, so a pass
// that repeats the last finds every hull and allocates nothing; the table
// grows to hold a whole pass however many hulls the chamber has.
class CCompiledSidesCache
{
public:
    void StartPass() { ++m_nPass; }

    int CountCompiledSides(const SolidPlanePoints_t& planes)
    {
        const uint32_t hash = Hash(planes);
        int slot = FindSlot(planes, hash);
        if (m_pSlots && m_pSlots[slot] != kEmptySlot)
        {
            Entry_t& entry = m_pEntries[m_pSlots[slot]];
            entry.lastPass = m_nPass;
            return entry.sides;
        }
        if (m_nEntries == m_nCapacity)
        {
            MakeRoom();
            slot = FindSlot(planes, hash);
        }
        Entry_t& entry = m_pEntries[m_nEntries];
        entry.planes = planes;
        entry.hash = hash;
        entry.sides = EstimateCompiledSides(planes);
        entry.lastPass = m_nPass;
        m_pSlots[slot] = m_nEntries++;
        return entry.sides;
    }

private:
    struct Entry_t
    {
        SolidPlanePoints_t planes;
        uint32_t hash;
        int sides;
        uint32_t lastPass;
    };
    static constexpr int kEmptySlot = -1;
    // Room for the hulls of a chamber with a few dozen embedded items before
    // the first doubling.
    static constexpr int kFirstCapacity = 512;
    // Twice as many slots as entries keeps the probes short.
    static constexpr int kSlotsPerEntry = 2;

    // The slot that holds these points, or the empty slot where they go.
    int FindSlot(const SolidPlanePoints_t& planes, uint32_t hash) const
    {
        if (!m_pSlots)
            return 0;
        const uint32_t mask = uint32_t(m_nCapacity * kSlotsPerEntry - 1);
        for (uint32_t slot = hash & mask;; slot = (slot + 1) & mask)
        {
            const int index = m_pSlots[slot];
            if (index == kEmptySlot)
                return int(slot);
            const Entry_t& entry = m_pEntries[index];
            if (entry.hash == hash && memcmp(&entry.planes, &planes, sizeof(planes)) == 0)
                return int(slot);
        }
    }

    bool AskedByThisOrTheLastPass(const Entry_t& entry) const { return m_nPass - entry.lastPass <= 1u; }

    // Drops the hulls neither this pass nor the last asked for, and doubles
    // the table when more than half of it is still asked for.
    void MakeRoom()
    {
        int kept = 0;
        for (int i = 0; i < m_nEntries; ++i)
            if (AskedByThisOrTheLastPass(m_pEntries[i]))
                m_pEntries[kept++] = m_pEntries[i];
        m_nEntries = kept;
        if (m_nCapacity == 0 || kept > m_nCapacity / 2)
            Reallocate(m_nCapacity == 0 ? kFirstCapacity : 2 * m_nCapacity);
        FillSlots();
    }

    void Reallocate(int capacity)
    {
        Entry_t* entries = new Entry_t[capacity];
        for (int i = 0; i < m_nEntries; ++i)
            entries[i] = m_pEntries[i];
        delete[] m_pEntries;
        delete[] m_pSlots;
        m_pEntries = entries;
        m_pSlots = new int[size_t(capacity) * kSlotsPerEntry];
        m_nCapacity = capacity;
    }

    void FillSlots()
    {
        for (int slot = 0; slot < m_nCapacity * kSlotsPerEntry; ++slot)
            m_pSlots[slot] = kEmptySlot;
        for (int i = 0; i < m_nEntries; ++i)
            m_pSlots[FindSlot(m_pEntries[i].planes, m_pEntries[i].hash)] = i;
    }

    // FNV-1a over the coordinates' bits, a word at a time (the counting pass
    // hashes every inset solid on every tick), then a final mix: the points
    // of nearby hulls differ in a few bits only.
    static uint32_t Hash(const SolidPlanePoints_t& planes)
    {
        static_assert(sizeof(planes) % sizeof(uint32_t) == 0, "the points are whole words");
        uint32_t words[sizeof(planes) / sizeof(uint32_t)];
        memcpy(words, &planes, sizeof(planes));
        uint32_t hash = 2166136261u;
        for (uint32_t word : words)
            hash = (hash ^ word) * 16777619u;
        hash ^= hash >> 16;
        hash *= 0x85ebca6bu;
        hash ^= hash >> 13;
        hash *= 0xc2b2ae35u;
        return hash ^ (hash >> 16);
    }

    // Plain pointers with no destructor, as the polygon pool's: the table
    // stays for the life of the process.
    Entry_t* m_pEntries = nullptr;
    int* m_pSlots = nullptr;
    int m_nEntries = 0;
    int m_nCapacity = 0;
    uint32_t m_nPass = 0;
};

CCompiledSidesCache g_CompiledSidesCache;

}  // namespace

void StartCompiledSidesPass() { g_CompiledSidesCache.StartPass(); }

int CExportSolid::CountCompiledSides() const
{
    if (!m_bInset)
        return SIDE_COUNT;
    SolidPlanePoints_t planes;
    for (int i = 0; i < SIDE_COUNT; ++i)
    {
        planes.points[i][0] = m_Sides[i].m_PointA;
        planes.points[i][1] = m_Sides[i].m_PointB;
        planes.points[i][2] = m_Sides[i].m_PointC;
    }
    return g_CompiledSidesCache.CountCompiledSides(planes);
}
