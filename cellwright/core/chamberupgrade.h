// Bringing chamber files of older versions up to the current one.
#pragma once

#include "foundation/utltext.h"

class KeyValues;

// Upgrades a parsed chamber tree of version 9 to 13 in place, one version at
// a time. Before each step the tree is saved beside the file as
// "<path>_<version>"; after the last one it is saved over the file, but only
// when every backup was stored. A tree of the current version, and one of a
// version without an upgrade, is left alone and nothing is written. False
// when the tree was upgraded but the file could not be replaced: it is left
// byte for byte as it was, and only the tree holds the upgrade.
bool UpgradeChamberKeyValues(KeyValues* root, const CUtlText& path);
// The same in memory alone, writing nothing: for the tree of a file cut
// short, which written back would replace the whole file with a part of it.
// False when the tree was upgraded.
bool UpgradeChamberTreeOnly(KeyValues* root);

// The steps, each from the version in its name to the next.
void UpgradeChamberV9ToV10(KeyValues* root);
void UpgradeChamberV10ToV11(KeyValues* root);
void UpgradeChamberV11ToV12(KeyValues* root);
void UpgradeChamberV12ToV13(KeyValues* root);
void UpgradeChamberV13ToV14(KeyValues* root);
