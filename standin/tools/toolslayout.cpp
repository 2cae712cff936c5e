#include "standin/tools/toolslayout.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace standin_tools {

namespace {

const char* const kLaidOutFolders[] = {"bin", "sdk_content/maps", "quindle2/maps/cellwright", "quindle2/puzzles"};

}  // namespace

const std::vector<std::string>& ToolFileNames()
{
    static const std::vector<std::string> names = {"brushcomp_linux", "sightcomp_linux", "lightcomp_linux",
                                                   "jqmap_publish.exe"};
    return names;
}

bool LayOutToolsFolder(const std::string& root, const std::string& compilerPath, std::string* error)
{
    std::error_code failure;
    for (const char* folder : kLaidOutFolders)
    {
        fs::create_directories(root + folder, failure);
        if (failure)
        {
            *error = "cannot make " + root + folder + ": " + failure.message();
            return false;
        }
    }
    for (const std::string& name : ToolFileNames())
    {
        const std::string link = root + "bin/" + name;
        fs::remove(link, failure);
        fs::create_symlink(compilerPath, link, failure);
        if (failure)
        {
            *error = "cannot install " + link + ": " + failure.message();
            return false;
        }
    }
    return true;
}

}  // namespace standin_tools
