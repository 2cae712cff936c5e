#include "cellwright/export/instancemapreader.h"

#include <stdio.h>
#include <string.h>

#include "cellwright/core/editorvector.h"
#include "cellwright/export/brushwinding.h"
#include "cellwright/items/editoritemfactory.h"
#include "foundation/keyvalues.h"
#include "foundation/pathtools.h"
#include "foundation/utlbuffer.h"
#include "foundation/utldynarray.h"
#include "foundation/wholefile.h"
#include "keel/dbg.h"

namespace {

// Where instance maps live, under the content root.
constexpr const char* kInstanceMapFolder = "sdk_content/maps/";

// Bounds on what one count may open, so that a crafted set of maps that
// name each other many times over (no cycle, but each level doubling the
// work) ends soon. Our own content nests a few levels and opens a few dozen.
constexpr int kMaxInstanceNesting = 16;
constexpr int kMaxInstanceMapsPerCount = 1024;

// The maps being counted right now, outermost first, by their path in one
// spelling (forward slashes, no "./" or doubled separators, lower case).
CUtlDynArray<CUtlText> g_OpenInstanceMaps;

// The count under way: how deep its calls are, the maps it opened so far
// and whether it said that it stopped opening more.
struct InstanceCount
{
    int depth = 0;
    int mapsOpened = 0;
    bool warnedOfLimit = false;
} g_Count;

void StartMapBudget()
{
    g_Count.mapsOpened = 0;
    g_Count.warnedOfLimit = false;
}

// Marks one public count call; the outermost starts a fresh budget, so that
// every count of one tree sees the same maps.
class CountScope
{
public:
    CountScope()
    {
        if (g_Count.depth == 0)
            StartMapBudget();
        ++g_Count.depth;
    }
    ~CountScope() { --g_Count.depth; }
    CountScope(const CountScope&) = delete;
    CountScope& operator=(const CountScope&) = delete;
};

bool IsNamed(const KeyValues* node, const char* name) { return strcmp(node->KeyName(), name) == 0; }

bool IsFuncInstance(KeyValues* node)
{
    return IsNamed(node, "entity") && strcmp(node->ReadString("classname", ""), "func_instance") == 0;
}

// A name that starts at the root or a drive, or steps up a folder anywhere,
// would reach files outside the maps folder.
bool LeavesMapFolder(const char* file)
{
    if (file[0] == '/' || file[0] == '\\' || strchr(file, ':'))
        return true;
    const char* component = file;
    for (const char* c = file;; ++c)
    {
        if (*c != '/' && *c != '\\' && *c != '\0')
            continue;
        if (c - component == 2 && component[0] == '.' && component[1] == '.')
            return true;
        if (*c == '\0')
            return false;
        component = c + 1;
    }
}

// Every spelling of one file ("a/b.kmx", "./a//B.kmx", "a\\.\\b.kmx") gives
// the same key.
CUtlText OpenMapKey(const CUtlText& path)
{
    CUtlDynArray<char> key;
    key.SetCount(path.CharCount() + 1);
    V_FixupPathName(key.Base(), key.Count(), path.Text());
    return CUtlText(key.Base());
}

bool IsMapOpen(const CUtlText& key)
{
    for (int i = 0; i < g_OpenInstanceMaps.Count(); ++i)
        if (g_OpenInstanceMaps[i].IsEqual(key))
            return true;
    return false;
}

// Within the nesting depth and the maps one count may open; otherwise says
// on the console why the map is not read.
bool MayOpenAnotherMap(const CUtlText& path)
{
    // A tree opened on its own, outside any count, starts afresh too.
    if (g_Count.depth == 0 && g_OpenInstanceMaps.Count() == 0)
        StartMapBudget();
    if (g_OpenInstanceMaps.Count() >= kMaxInstanceNesting)
    {
        Warning("Instance map not read, instances nest deeper than %d maps: %s\n", kMaxInstanceNesting,
                path.Text());
        return false;
    }
    if (g_Count.mapsOpened >= kMaxInstanceMapsPerCount)
    {
        if (!g_Count.warnedOfLimit)
            Warning("Instance maps not read past the first %d of one count, from: %s\n", kMaxInstanceMapsPerCount,
                    path.Text());
        g_Count.warnedOfLimit = true;
        return false;
    }
    return true;
}

// The three points of a side's plane text; all zero, with the warning, when
// the text does not hold nine numbers.
void ReadPlanePoints(const char* plane, QVector3D points[3])
{
    float v[9];
    if (sscanf(plane, "(%f %f %f) (%f %f %f) (%f %f %f)", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
               &v[8]) == 9)
    {
        for (int i = 0; i < 3; ++i)
            points[i] = QVector3D(v[3 * i], v[3 * i + 1], v[3 * i + 2]);
        return;
    }
    Warning("Failed to read plane.\n");
    for (int i = 0; i < 3; ++i)
        points[i] = QVector3D();
}

int CountSolidSides(KeyValues* solid)
{
    BrushEstimate_t brush;
    for (KeyValues* side = solid->FirstChild(); side; side = side->NextSibling())
    {
        if (!IsNamed(side, "side"))
            continue;
        QVector3D points[3];
        ReadPlanePoints(side->ReadString("plane", ""), points);
        AddPlaneThroughPoints(brush, points[0], points[1], points[2]);
    }
    return CountPlanesWithBevels(brush);
}

}  // namespace

// ---- Instance map trees ----------------------------------------------------------------

CInstanceMapTree::CInstanceMapTree(const char* file)
{
    if (!file || file[0] == '\0')
        return;
    if (LeavesMapFolder(file))
    {
        Warning("Instance map not read, its name leaves the maps folder: %s\n", file);
        return;
    }
    CUtlText path = g_ContentRoot;
    path.AppendCString(kInstanceMapFolder);
    path.AppendCString(file);
    const CUtlText key = OpenMapKey(path);
    if (IsMapOpen(key))
    {
        Warning("Instance map not read again, it names itself through its instances: %s\n", path.Text());
        return;
    }
    if (!MayOpenAnotherMap(path))
        return;
    Load(path);
    if (!m_pRoot)
        return;
    g_OpenInstanceMaps.AddToTail(key);
    ++g_Count.mapsOpened;
}

CInstanceMapTree::~CInstanceMapTree()
{
    if (m_pRoot)
        g_OpenInstanceMaps.Remove(g_OpenInstanceMaps.Count() - 1);
    // The list holds nothing between counts.
    if (g_OpenInstanceMaps.Count() == 0)
        g_OpenInstanceMaps.Purge();
    KeyValues::Destroy(m_pRoot);
}

void CInstanceMapTree::Load(const CUtlText& path)
{
    CUtlBuffer text;
    if (!ReadWholeFile(path.Text(), text))
        return;
    text.SetTextMode(true, true);
    m_pRoot = new KeyValues("InstanceData");
    m_pRoot->LoadFromBuffer(path.Text(), text);
}

// ---- Counting --------------------------------------------------------------------------

namespace {

int CountKeysIn(KeyValues* first, const CUtlText& keyName, bool onlyParents)
{
    int total = 0;
    for (KeyValues* key = first; key; key = key->NextSibling())
    {
        if (IsNamed(key, "hidden"))
            continue;
        if (key->FirstChild())
            total += CountKeysIn(key->FirstChild(), keyName, onlyParents);
        else if (onlyParents)
            continue;
        if (IsFuncInstance(key))
        {
            const CInstanceMapTree instance(key->ReadString("file", ""));
            total += CountKeysIn(instance.Root(), keyName, onlyParents);
        }
        if (IsNamed(key, keyName.Text()))
            ++total;
    }
    return total;
}

int CountBrushSidesIn(KeyValues* first)
{
    int total = 0;
    for (KeyValues* key = first; key; key = key->NextSibling())
    {
        if (IsNamed(key, "hidden") || !key->FirstChild())
            continue;
        total += CountBrushSidesIn(key->FirstChild());
        if (IsNamed(key, "entity"))
        {
            if (IsFuncInstance(key))
            {
                const CInstanceMapTree instance(key->ReadString("file", ""));
                total += CountBrushSidesIn(instance.Root());
            }
        }
        else if (IsNamed(key, "solid"))
        {
            total += CountSolidSides(key);
        }
    }
    return total;
}

}  // namespace

int CountKMXKeys(KeyValues* first, const CUtlText& keyName, bool onlyParents)
{
    const CountScope count;
    return CountKeysIn(first, keyName, onlyParents);
}

int CountKMXBrushSides(KeyValues* first)
{
    const CountScope count;
    return CountBrushSidesIn(first);
}
