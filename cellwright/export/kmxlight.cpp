/*
 * Writes light entities at voxel centres and spreads a regular grid of ambient ones through the
 * chamber. The grid pass skips solid voxels, turns the quindleable fraction around each remaining
 * one into a brightness, and hands both place and brightness to the light writer. That writer
 * opens an unnamed entity with the shared header but ends it with a closing of its own; without
 * output it stops after counting.
 */
#include "cellwright/export/kmxlight.h"

#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/kmxtext.h"

namespace {

// The ambient pass's lights, a cool white.
const ColorRGBA& AmbientLightColour()
{
    static const ColorRGBA colour = {183, 204, 218, 255};
    return colour;
}

CUtlText LightValue(const ColorRGBA& colour, int brightness)
{
    CUtlText value;
    // The fourth number is the brightness; the colour's own fourth component is not used.
    value.AssignFormatted("%d %d %d %d", colour.r, colour.g, colour.b, brightness);
    return value;
}

CUtlText VoxelCentreText(int x, int y, int z)
{
    CUtlText text;
    const int coordinates[3] = {x, y, z};
    for (int i = 0; i < 3; ++i)
    {
        if (i > 0)
            text.AppendChar(' ');
        AppendKMXFloat(text, float(coordinates[i] * kVoxelUnits + kHalfVoxelUnits));
    }
    return text;
}

// The lights' own closing: their editor block has no visgroup keys.
void AppendLightClosing(CUtlText& out)
{
    AppendKMXLine(out, 1, "editor");
    AppendKMXLine(out, 1, "{");
    AppendKMXKeyValue(out, 2, "color", "220 30 220");
    AppendKMXLine(out, 1, "}");
    AppendKMXLine(out, 0, "}");
}

// Two, three or four: brighter where more of the walls accept quindle shots.
int AmbientBrightness(float quindleableFraction) { return 2 + RoundHalfAwayFromZero(2.0f * quindleableFraction); }

}  // namespace

void WriteKMXLightEntity(const CVoxelTestChamber&, int x, int y, int z, const ColorRGBA& colour, int brightness,
                         CExportCounts* counts, CUtlText* output)
{
    WriteKMXEntityHeader("light", "", counts, output);
    if (!output)
        return;
    AppendKMXKeyValue(*output, 1, "_light", LightValue(colour, brightness));
    AppendKMXKeyValue(*output, 1, "_constant_attn", "100000");
    AppendKMXKeyValue(*output, 1, "_lightHDR", "-1 -1 -1 -1");
    AppendKMXKeyValue(*output, 1, "origin", VoxelCentreText(x, y, z));
    AppendLightClosing(*output);
}

void CVoxelTestChamber::AutoLightAmbient(CUtlText* output) const
{
    // Looked up once, as every light of the pass adds to the same counts.
    CExportCounts* counts = g_ExportStats.CountsForItemType("ITEM_POINT_LIGHT");
    const IntVector3D& size = ChamberSize();
    // Starting at 1 in steps of 3, a size of 8 gives 1, 4 and 7; an axis of size 1 gives no lights
    // at all.
    for (int x = 1; x < size.x; x += 3)
        for (int y = 1; y < size.y; y += 3)
            for (int z = 1; z < size.z; z += 3)
            {
                const IntVector3D voxel(x, y, z);
                if (IsSolid(voxel))
                    continue;
                const float fraction =
                    GetQuindleableFraction(voxel - IntVector3D(1, 1, 1), voxel + IntVector3D(1, 1, 1), true);
                // A fraction of 0.2 gives 2 + round(0.4) = 2, 0.25 gives 2 + round(0.5) = 3, and 1
                // gives 4.
                WriteKMXLightEntity(*this, x, y, z, AmbientLightColour(), AmbientBrightness(fraction), counts,
                                    output);
            }
}
