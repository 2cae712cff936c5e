// The puzzle item classes as the item framework and the map export reach
// them: rows of the item manager's class registry, and the export pass the
// barriers share.
#pragma once

class CEditorItemFactory;

// Registers every puzzle item class under its class key, in the order of the
// class table.
void AddItemClassRows(CEditorItemFactory& factory);

// Installs the rows above for every later CEditorItemFactory::RegisterItemClasses,
// and the barriers' shared frame pieces as the export's item class pass. The
// entry object's start-up calls it once, before the item manager's Init.
void InstallItemClasses();
