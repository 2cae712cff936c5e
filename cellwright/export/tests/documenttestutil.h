// Looking into map source documents in tests: the "id" values, the bounds of solids, and the statistics as one list.
#pragma once

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "cellwright/export/exportstats.h"
#include "cellwright/export/tests/exporttestutil.h"

namespace documenttest {

// Every "id" value of the document, in order.
inline std::vector<std::string> Ids(const std::string& text)
{
    std::vector<std::string> ids;
    const std::regex idLine("\t*\"id\" \"([0-9]+)\"\n");
    for (std::sregex_iterator it(text.begin(), text.end(), idLine), end; it != end; ++it)
        ids.push_back((*it)[1]);
    return ids;
}

// The bounds of the plane points of each solid whose text holds the piece.
struct Bounds
{
    int mins[3] = {1 << 30, 1 << 30, 1 << 30};
    int maxs[3] = {-(1 << 30), -(1 << 30), -(1 << 30)};
};
inline std::vector<Bounds> SolidsWith(const std::string& text, const std::string& piece)
{
    std::vector<Bounds> solids;
    const std::regex point("\\((-?[0-9]+) (-?[0-9]+) (-?[0-9]+)\\)");
    for (size_t at = text.find("\tsolid\n"); at != std::string::npos; at = text.find("\tsolid\n", at + 1))
    {
        const size_t end = text.find("\n\t}\n", at);
        const std::string solid = text.substr(at, end - at);
        if (solid.find(piece) == std::string::npos)
            continue;
        Bounds bounds;
        for (std::sregex_iterator it(solid.begin(), solid.end(), point), stop; it != stop; ++it)
            for (int axis = 0; axis < 3; ++axis)
            {
                const int value = std::stoi((*it)[axis + 1]);
                bounds.mins[axis] = std::min(bounds.mins[axis], value);
                bounds.maxs[axis] = std::max(bounds.maxs[axis], value);
            }
        solids.push_back(bounds);
    }
    return solids;
}

// Every record of the statistics, in a fixed order.
inline std::vector<int> StatsSnapshot()
{
    std::vector<int> values;
    auto add = [&values](const CExportCounts& counts) {
        values.insert(values.end(), {counts.entities, counts.brushes, counts.brushSides, counts.overlays});
    };
    for (int i = 0; i < g_ExportStats.itemTypes.Count(); ++i)
        add(g_ExportStats.itemTypes[i]);
    add(g_ExportStats.world);
    add(g_ExportStats.connections);
    return values;
}

}  // namespace documenttest
