/*
 * Builds a tools folder on disk from two tables, one of folders to make and one of content to
 * copy, and lists the folders that result. Laying out the tools makes the folders and then links
 * each tool name in bin/ to one compiler program. Laying out the content makes the parent folders
 * it needs itself, so neither step relies on the other. Both stop at the first failure, put the
 * reason in error and leave in place what was already made. The listing reads the same tables, so
 * a new entry shows up in it without further change.
 */
#include "standin/tools/toolslayout.h"

#include <filesystem>
#include <iterator>

namespace fs = std::filesystem;

namespace standin_tools {

namespace {

const char* const kLaidOutFolders[] = {"bin", "sdk_content/maps", "quindle2/maps/cellwright", "quindle2/puzzles"};

struct ContentFile
{
    const char* source;       // below the content folder
    const char* destination;  // below the root
};
// A source may be a file or a whole folder; the copy takes both, and LaidOutFolders finds out
// which it is on disk.
const ContentFile kContentFiles[] = {
    {"editoritems.txt", "quindle2_dlc2/scripts/editoritems.txt"},
    {"scripts/game_sounds_editor.txt", "quindle2/scripts/game_sounds_editor.txt"},
    {"sdk_content/maps/instances", "sdk_content/maps/instances"},
    {"models", "quindle2/models"},
};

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
        // A folder that already exists is no error, so a layout can be repeated over an earlier
        // one.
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
        // A link cannot be made over an existing name, so the old one goes first. Only the link is
        // removed, not the program it points to. The next call overwrites failure, so a name that
        // could not be removed is reported as a failed install.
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

bool LayOutContent(const std::string& root, const std::string& contentFolder, std::string* error)
{
    std::error_code failure;
    for (const ContentFile& file : kContentFiles)
    {
        const fs::path destination = root + file.destination;
        fs::create_directories(destination.parent_path(), failure);
        // Skipped when the parent folder could not be made, so the message keeps that first
        // reason.
        if (!failure)
            fs::copy(contentFolder + "/" + file.source, destination,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing, failure);
        if (failure)
        {
            *error = std::string("cannot place ") + file.source + " in " + destination.string() + ": " +
                     failure.message();
            return false;
        }
    }
    return true;
}

std::vector<std::string> LaidOutFolders(const std::string& contentFolder)
{
    std::vector<std::string> folders(std::begin(kLaidOutFolders), std::end(kLaidOutFolders));
    for (const ContentFile& file : kContentFiles)
    {
        const fs::path destination = file.destination;
        // The list may repeat a folder: sdk_content/maps is in the first table and is also the
        // parent of the instances.
        folders.push_back(destination.parent_path().string());
        // A folder of the content is copied with every folder inside it.
        const fs::path source = fs::path(contentFolder) / file.source;
        std::error_code failure;
        // A single file adds only its parent, and so does a source that is missing, without an
        // error.
        if (!fs::is_directory(source, failure))
            continue;
        folders.push_back(destination.string());
        // Each inner folder is moved from the source to the destination: models/a/b is listed as
        // quindle2/models/a/b. An error ends the walk quietly, keeping the folders found so far.
        for (fs::recursive_directory_iterator inside(source, failure), end; !failure && inside != end;
             inside.increment(failure))
            if (inside->is_directory(failure))
                folders.push_back((destination / fs::relative(inside->path(), source, failure)).string());
    }
    return folders;
}

}  // namespace standin_tools
