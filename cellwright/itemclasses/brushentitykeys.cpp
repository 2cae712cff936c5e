/*
 * Writes the key block that panel brush entities share, filling three slots from the caller's
 * record and the rest with fixed text.
 */
#include "cellwright/itemclasses/brushentitykeys.h"

#include "cellwright/export/kmxtext.h"
#include "foundation/utltext.h"

// Values follow the struct's order: renderfx "0", solidbsp "1", Solidity "0".
const BrushEntityKeyValues_t kTileBrushKeys = {"0", "1", "0"};
const BrushEntityKeyValues_t kFieldBrushKeys = {"14", "0", "1"};

void AppendBrushEntityKeys(CUtlText& out, const BrushEntityKeyValues_t& values)
{
    // Holds pointers only, so the record's strings must stay alive until the loop ends; table
    // order is output order.
    const char* const keys[][2] = {
        {"disablereceiveshadows", "0"},
        {"disableshadows", "0"},
        {"InputFilter", "0"},
        {"invert_exclusion", "0"},
        {"renderamt", "255"},
        {"rendercolor", "255 255 255"},
        {"renderfx", values.renderFx},
        {"rendermode", "0"},
        {"solidbsp", values.solidBsp},
        {"Solidity", values.solidity},
        {"spawnflags", "2"},
        {"StartDisabled", "0"},
        {"lightcomp_brush_cast_shadows", "0"},
    };
    for (const auto& key : keys)
        AppendKMXKeyValue(out, 1, key[0], key[1]);
}
