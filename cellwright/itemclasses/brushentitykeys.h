// The keys every panel brush entity of the item classes writes after its
// class name, from "disablereceiveshadows" to "lightcomp_brush_cast_shadows".
// Brushes differ in three of them only, so that each class names its kind
// rather than copying the list.
#pragma once

class CUtlText;

struct BrushEntityKeyValues_t
{
    const char* renderFx;  // "renderfx"
    const char* solidBsp;  // "solidbsp"
    const char* solidity;  // "Solidity"
};

// The angled panel's tile.
extern const BrushEntityKeyValues_t kTileBrushKeys;
// The grating panel and the hazard field.
extern const BrushEntityKeyValues_t kFieldBrushKeys;

// One line a key, one tab deep.
void AppendBrushEntityKeys(CUtlText& out, const BrushEntityKeyValues_t& values);
