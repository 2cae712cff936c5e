/*
 * Collects the tag texts for a chamber: one for the player count, then those its items earn.
 * BuildPuzzleTags walks the item factory, AddItemTags matches each item's type against the rows of
 * g_ItemTypeDisplayNames, and AddPuzzleTag drops repeats. The list holds bare pointers, so a tag's
 * text must outlive the list.
 */
#include "cellwright/host/publishtags.h"

#include <string.h>

#include "cellwright/core/hostservices.h"
#include "cellwright/export/itemdisplaynames.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemdef.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"

namespace {

constexpr const char* kTractorBeamPolarityTag = "Tractor Beam Polarity";

bool IsCoopChamber()
{
    // Without a main window the chamber counts as single-player.
    IEditorHostServices* window = FindEditorMainWindow();
    return window && window->GetPuzzleInfo().coop;
}

bool ItemHasPropertyValue(const CEditorItemBase& item, int property, const char* value)
{
    return item.GetPropertyValue(property).EqualsCString(value);
}

// A cube dropper whose dropping is switched off puts no cube in the chamber.
bool IsDisabledDropper(const CEditorItemBase& item, const CUtlText& type)
{
    return type.EqualsCString("ITEM_DROPPER_CUBE") && !ItemHasPropertyValue(item, ITEM_PROPERTY_DROPPER_ENABLED, "1");
}

void AddItemTags(CUtlDynArray<const char*>& tags, const CEditorItemBase& item)
{
    const EditorItemDef_t* definition = item.GetDefinition();
    if (!definition)
        return;
    const CUtlText& type = definition->type;
    // The loop goes on after a match, so a type with several rows can earn one item several tags.
    for (const ItemTypeDisplayName_t& row : g_ItemTypeDisplayNames)
    {
        if (!type.EqualsCString(row.itemType))
            continue;
        if (IsDisabledDropper(item, type))
            continue;
        // This comes before the property test, so a beam with a polarity input gets the tag even
        // when the row's own value does not match.
        if (type.EqualsCString("ITEM_TBEAM") && item.CountInputsOfType(CONNECTION_TBEAM_POLARITY) > 0)
            AddPuzzleTag(tags, kTractorBeamPolarityTag);
        // A row with a negative property index applies whatever the item's properties are.
        if (row.propertyIndex >= 0 && !ItemHasPropertyValue(item, row.propertyIndex, row.propertyValue))
            continue;
        AddPuzzleTag(tags, row.displayName);
    }
}

}  // namespace

void AddPuzzleTag(CUtlDynArray<const char*>& tags, const char* tag)
{
    for (int i = 0; i < tags.Count(); ++i)
    {
        if (strcmp(tags[i], tag) == 0)
            return;
    }
    tags.AddToTail(tag);
}

void BuildPuzzleTags(CUtlDynArray<const char*>& tags)
{
    // The player count always leads, even where a caller's list already has it.
    tags.AddToTail(IsCoopChamber() ? "Cooperative" : "Singleplayer");
    for (int i = 0; i < g_EditorItemFactory.GetItemCount(); ++i)
    {
        if (const CEditorItemBase* item = g_EditorItemFactory.GetItem(i))
            AddItemTags(tags, *item);
    }
}
