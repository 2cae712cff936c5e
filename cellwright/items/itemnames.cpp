#include "cellwright/items/itemnames.h"

#include <ctype.h>
#include <string.h>

#include "cellwright/core/hostservices.h"
#include "cellwright/items/editoritembase.h"
#include "keel/keyvaluessystem.h"

namespace {

// Tokens of the game's localisation start with this; anything else is a
// text the definition file spells out itself.
constexpr char kLocalisationTokenMark = '#';
constexpr const char kTypePrefix[] = "ITEM_";

// The text as the player reads it: translated when the game has it, as
// written when it is no token; empty when it is an untranslated token.
CUtlText ShownText(const CUtlText& text)
{
    if (text.CharCount() == 0)
        return CUtlText();
    const IEditorHostServices* host = GetEditorHostServices();
    const wchar_t* translation = host ? host->FindLocalizedText(text.Text()) : nullptr;
    if (translation)
    {
        char utf8[256];
        V_UnicodeToUTF8(translation, utf8, int(sizeof(utf8)));
        return CUtlText(utf8);
    }
    return text.Text()[0] == kLocalisationTokenMark ? CUtlText() : text;
}

// "ITEM_EXIT_DOOR" as "Exit door": the prefix dropped, words apart, one capital.
CUtlText ReadableTypeName(const CUtlText& type)
{
    const char* name = type.Text();
    const size_t prefixLength = sizeof(kTypePrefix) - 1;
    if (strncmp(name, kTypePrefix, prefixLength) == 0 && name[prefixLength] != '\0')
        name += prefixLength;
    CUtlText readable;
    for (const char* c = name; *c; ++c)
    {
        const char lowered = char(tolower(static_cast<unsigned char>(*c)));
        readable.AppendChar(*c == '_' ? ' ' : (c == name ? char(toupper(static_cast<unsigned char>(*c))) : lowered));
    }
    return readable;
}

}  // namespace

CUtlText ReadableItemName(const CEditorItemBase* item)
{
    const EditorItemDef_t* definition = item->GetDefinition();
    const int subType = item->GetSubType();
    if (definition && definition->subTypes.IsValidIndex(subType))
    {
        const EditorItemSubType_t& variant = definition->subTypes[subType];
        for (const CUtlText* text : {&variant.name, &variant.tooltip})
        {
            const CUtlText shown = ShownText(*text);
            if (shown.CharCount() > 0)
                return shown;
        }
    }
    return ReadableTypeName(item->GetTypeName());
}

CUtlText ReadableItemNameAndPlace(const CEditorItemBase* item)
{
    const IntVector3D& voxel = item->GetVoxelPosition();
    CUtlText text;
    text.AssignFormatted("%s at (%d, %d, %d)", ReadableItemName(item).Text(), voxel.x, voxel.y, voxel.z);
    return text;
}
