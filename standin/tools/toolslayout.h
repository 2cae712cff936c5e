// The tools folder as the game's installation lays it out: bin/ with the
// stand-in compiler installed under the four tools' names, sdk_content/maps/,
// quindle2/maps/cellwright/ and quindle2/puzzles/, and the game content the
// editor reads where the game keeps it. Tests lay one out in a temporary
// folder, the headless game host inside its output folder, the benchmarks
// in theirs.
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

// The game folder whose search paths hold what the editor reads, below root.
constexpr const char* kContentGameFolder = "quindle2/";

// Copies the content the editor reads from contentFolder (the source tree's
// content/) below root (a path ending in "/"), replacing what an earlier run
// left: the item definition file to quindle2_dlc2/scripts/, the editor's
// sound script to quindle2/scripts/, the instance maps to
// sdk_content/maps/instances/ and the models to quindle2/models/. False,
// with the reason in error, when any of it cannot be placed.
bool LayOutContent(const std::string& root, const std::string& contentFolder, std::string* error);

// Every folder LayOutToolsFolder and LayOutContent (from contentFolder) make
// below the root, as paths relative to it; a folder's parents are not listed.
std::vector<std::string> LaidOutFolders(const std::string& contentFolder);

}  // namespace standin_tools
