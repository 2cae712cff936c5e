// The tools folder as the game's installation lays it out: bin/ with the
// stand-in compiler installed under the four tools' names, sdk_content/maps/,
// quindle2/maps/cellwright/ and quindle2/puzzles/. Tests lay one out in a
// temporary folder, the headless game host inside its output folder.
#pragma once

#include <string>
#include <vector>

namespace standin_tools {

// "brushcomp_linux", "sightcomp_linux", "lightcomp_linux", "jqmap_publish.exe".
const std::vector<std::string>& ToolFileNames();

// Makes the folders below root (a path ending in "/") and links each tool
// name in bin/ to the compiler program, replacing a link left by an earlier
// run. False, with the reason in error, when any of it cannot be made.
bool LayOutToolsFolder(const std::string& root, const std::string& compilerPath, std::string* error);

}  // namespace standin_tools
