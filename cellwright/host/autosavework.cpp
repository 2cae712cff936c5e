#include "cellwright/host/autosavework.h"

#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "cellwright/core/chamberfile.h"
#include "cellwright/core/editorconstants.h"
#include "cellwright/host/cellwright.h"
#include "cellwright/host/cqfile.h"
#include "cellwright/host/fileidentity.h"
#include "cellwright/host/puzzlesfolder.h"
#include "foundation/hash.h"
#include "foundation/pathtools.h"
#include "foundation/strtools.h"
#include "host/filesystem.h"
#include "host/hostinterfaces.h"

CUtlText ShownPath(const CUtlText& path) { return path.WithCharReplaced('\\', '/'); }

namespace {

// The name after an autosave's kept-aside suffix: none, or a number.
bool IsAsideNumber(const char* rest)
{
    for (; *rest; ++rest)
        if (*rest < '0' || *rest > '9')
            return false;
    return true;
}

}  // namespace

bool IsKeptAsideAutosave(const CUtlText& path)
{
    const char* const name = V_UnqualifiedFileName(path.Text());
    const size_t autosaveLength = strlen(g_AutosaveFileName.Text());
    if (strncmp(name, g_AutosaveFileName.Text(), autosaveLength) != 0)
        return false;
    const char* const suffix = name + autosaveLength;
    for (const char* aside : {kOlderSuffix, kUnreadableSuffix})
        if (strncmp(suffix, aside, strlen(aside)) == 0 && IsAsideNumber(suffix + strlen(aside)))
            return true;
    return false;
}

int64_t ModifiedTimeOf(const CUtlText& path)
{
    const HostFileStatus status = FileStatusOf(path);
    return status.target == HostFileStatus::Missing ? 0 : status.modifiedNanoseconds;
}

EditorFolders TheEditorFolders()
{
    EditorFolders folders;
    folders.player = g_pCellwright ? g_pCellwright->GetChamberSubfolder() : CUtlText("");
    folders.start = "";
    return folders;
}

CUtlText AutosavePathIn(const CUtlText& folder)
{
    CUtlText path = PuzzlesFolderOf(folder);
    path.AppendText(g_AutosaveFileName);
    return path;
}

CUtlText AutosaveFileToRemove(const CUtlText& chamberFolder, const char* name)
{
    const CUtlText folderText = PuzzlesFolderOf(chamberFolder);
    if (folderText.CharCount() >= kPathBufferSize)
        return CUtlText("");
    char folder[kPathBufferSize];
    V_CopyBounded(folder, folderText, kPathBufferSize);
    V_SetSeparators(folder, '/');
    CUtlText path(folder);
    path.AppendCString(name);
    return path;
}

namespace {

bool HoldSameWork(const CUtlBuffer& a, const CUtlBuffer& b)
{
    return ChamberTextsHoldSameWork(a.String(), size_t(a.TellMaxPut()), b.String(), size_t(b.TellMaxPut()));
}

}  // namespace

bool FileDigest(const CUtlText& path, uint64_t& digest)
{
    CQFile file(path);
    if (!file.OpenForReading())
        return false;
    const CUtlBuffer& bytes = file.Content();
    digest = MurmurHash64B(bytes.Base(), int(bytes.TellMaxPut()), kAutosaveOfDigestSeed);
    return true;
}

namespace {

// What an autosave's text says of the chamber file its work came from.
struct AutosaveOrigin
{
    CUtlText path;  // the file its work is saved to; empty when there was none
    bool hasDigest = false;
    uint64_t digest = 0;  // of that file as the autosaving session last knew it
    int64_t created = 0;
};

AutosaveOrigin ReadAutosaveOrigin(const CUtlBuffer& text)
{
    const char* const bytes = text.String();
    const size_t length = size_t(text.TellMaxPut());
    AutosaveOrigin origin;
    ChamberTextRootValue(bytes, length, kAutosaveOfKey, origin.path);
    CUtlText digest;
    if (ChamberTextRootValue(bytes, length, kAutosaveOfDigestKey, digest) && digest.CharCount() > 0)
    {
        char* end = nullptr;
        origin.digest = strtoull(digest.Text(), &end, 16);
        origin.hasDigest = end && *end == '\0';
    }
    origin.created = ChamberTextCreationTime(bytes, length);
    return origin;
}

// The file of the chamber folder named after the work's creation, as a new
// chamber's file is; empty when the autosave gives no creation time.
CUtlText CreationNamedFile(const AutosaveOrigin& origin, const CUtlText& folder)
{
    CUtlText named;
    if (origin.created != 0)
        named.AssignFormatted("%s%lld%s", RelativePuzzlesFolderOf(folder).Text(),
                              static_cast<long long>(origin.created), kChamberFileExtension);
    return named;
}

// Whether the file lies directly in the autosave's own folder or in one of
// the folders the editor itself opens and autosaves in: a chamber opened
// from the start-up folder autosaves into the player's, and goes on in its
// own file.
bool LiesInAWorkFolder(const CUtlText& named, const CUtlText& folder)
{
    const EditorFolders editor = TheEditorFolders();
    for (const CUtlText* candidate : {&folder, &editor.player, &editor.start})
        if (LiesDirectlyIn(named, PuzzlesFolderOf(*candidate)))
            return true;
    return false;
}

// The autosave's "AutosaveOf" comes from a file anyone may have written or
// copied: work is saved only to a chamber file directly in a folder of its
// own (LiesInAWorkFolder) that is a regular file or not there yet. Why the
// named file fails that; null when it passes.
const char* WhyNotWorkFile(const CUtlText& named, const CUtlText& folder, const CUtlText& autosavePath)
{
    const char* const extension = V_ExtensionOf(named.Text());
    if (!extension || strcmp(extension, kChamberFileExtension + 1) != 0)
        return "it is no chamber file";
    if (!LiesInAWorkFolder(named, folder))
        return "it lies outside the folders the editor keeps its chambers in";
    if (NameSameFile(named, autosavePath))
        return "it is the autosave itself";
    const HostFileStatus status = FileStatusOf(named);
    if (status.kind == HostFileStatus::Link)
        return "it is a link";
    if (status.kind != HostFileStatus::Missing && status.kind != HostFileStatus::Regular)
        return "it is no regular file";
    return nullptr;
}

WorkFileOf NoSavePath(const CUtlText& file, const CUtlText& named, const char* why)
{
    CUtlText line;
    if (why)
        line.AssignFormatted("Restored work is not saved to %s: %s; its first save names a new file",
                             ShownPath(named).Text(), why);
    return {WorkFile::Unknown, file, line};
}

// A file another program wrote since the session knew it: the autosave
// written after that change holds the newer work, restored without a file
// to save to; one written before is older than the file. Both times come
// from the host's file system, one clock, where the autosave's own stamp
// is the editor's and a file copied with its time kept would defeat it.
WorkFileOf ChangedFile(const CUtlText& file, const CUtlText& autosavePath)
{
    const int64_t fileTime = ModifiedTimeOf(file);
    const int64_t autosaveTime = ModifiedTimeOf(autosavePath);
    if (autosaveTime > fileTime)
        return NoSavePath(file, file, "it was written by another program after the autosave's session last read or "
                                      "saved it");
    // At one time, the older work may be either's: the file is kept as it
    // is and the autosave aside, which loses neither.
    WorkFileOf superseded = {WorkFile::Superseded, file, CUtlText("")};
    superseded.sameTime = autosaveTime == fileTime;
    return superseded;
}

// Work never saved goes on in the file its creation names, unless that name
// is taken: the file there may be another chamber's, or this one's saved
// under another creation. A file saved to goes on only while it is as the
// session last read or wrote it, which its digest tells.
WorkFileOf WorkFileOfAutosave(const AutosaveOrigin& origin, const CUtlText& folder, const CUtlText& autosavePath)
{
    if (origin.path.CharCount() == 0)
    {
        const CUtlText named = CreationNamedFile(origin, folder);
        if (named.CharCount() > 0 && FileStatusOf(named).kind == HostFileStatus::Missing)
            return {WorkFile::Continues, named, CUtlText("")};
        return NoSavePath(named, named, nullptr);
    }
    if (const char* why = WhyNotWorkFile(origin.path, folder, autosavePath))
        return NoSavePath(CUtlText(""), origin.path, why);
    const CUtlText& file = origin.path;
    if (FileStatusOf(file).kind == HostFileStatus::Missing)
        return {WorkFile::Continues, file, CUtlText("")};
    uint64_t digest = 0;
    if (!origin.hasDigest || !FileDigest(file, digest))
        return NoSavePath(file, file, nullptr);
    if (digest != origin.digest)
        return ChangedFile(file, autosavePath);
    return {WorkFile::Continues, file, CUtlText("")};
}

}  // namespace

WorkFileOf WorkFileOfAutosaveText(const CUtlBuffer& text, const CUtlText& folder, const CUtlText& autosavePath)
{
    return WorkFileOfAutosave(ReadAutosaveOrigin(text), folder, autosavePath);
}

AutosaveFound WhatAutosaveHolds(const CUtlText& folder, const CUtlText& path, const CUtlBuffer& startChamber)
{
    CQFile autosave(path);
    if (!autosave.OpenForReading())
        return {AutosaveHolds::Work, CUtlText("")};
    const CUtlBuffer& text = autosave.Content();
    if (HoldSameWork(text, startChamber))
        return {AutosaveHolds::NoWork, CUtlText("")};
    const WorkFileOf work = WorkFileOfAutosaveText(text, folder, path);
    // A file that holds the same work leaves nothing to restore, whoever
    // wrote it; only a file the autosave may name is read for that.
    CQFile saved(work.file);
    if (saved.OpenForReading() && HoldSameWork(text, saved.Content()))
        return {AutosaveHolds::NoWork, work.file};
    const bool older = work.standing == WorkFile::Superseded;
    return {older ? AutosaveHolds::OlderWork : AutosaveHolds::Work, work.file, work.sameTime};
}
