// Connects the map export to the model below it, which cannot name it.
#pragma once

// Installs the chamber's budget counter and the writers behind the items'
// default export. The entry object's start-up calls it once.
void InstallMapExport();
