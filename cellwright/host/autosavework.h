// The autosave's rules: which chamber file its work belongs to and how the
// work stands to it, what an autosave found at start-up holds, and where an
// autosave that is not loaded is kept aside. The restore at start-up and an
// open of an autosave by its path decide by the same functions.
#pragma once

#include <stdint.h>

#include "foundation/utlbuffer.h"
#include "foundation/utltext.h"

// An autosave that cannot be read, or an older one that was not loaded, is
// kept under its name with one of these added (and a number from 2 on when
// that is taken), where no autosave writes.
constexpr const char* kUnreadableSuffix = ".unreadable";
constexpr const char* kOlderSuffix = ".older";
constexpr int kAsideNames = 100;

// The autosave's thumbnail, named after it as every chamber's is.
constexpr const char* kAutosaveThumbnailName = "autosave.jpg";

// The chamber folders the editor itself opens and autosaves in, each empty
// or ending in its separator, as the record names them.
struct EditorFolders
{
    CUtlText player;  // the host's chamber folder, where new and opened chambers go
    CUtlText start;   // the puzzles folder itself: the record's folder at start-up
};
EditorFolders TheEditorFolders();

// The path as the autosave's lines show it: with '/' for every separator,
// so that no line mixes the game folder's '/' with the editor's '\'.
CUtlText ShownPath(const CUtlText& path);

// The path names an autosave kept aside (an older one not loaded or one
// that could not be read) by its name: opened, its work has no file yet.
bool IsKeptAsideAutosave(const CUtlText& path);

// When the file at the path last changed, as finely as the disk tells; 0
// when it is not there.
int64_t ModifiedTimeOf(const CUtlText& path);

// The autosave file of a chamber folder below the game's puzzles folder.
CUtlText AutosavePathIn(const CUtlText& folder);

// A chamber folder's autosave file of that name with '/' for separators, as
// the host removes it; empty when the folder is too long for the host's
// path buffer, where it would be cut and could name another chamber's file.
CUtlText AutosaveFileToRemove(const CUtlText& chamberFolder, const char* name);

// A chamber file's bytes, in a digest that tells one state of the file from
// the next however soon after each other they were written; false when it
// is no regular file or cannot be read.
bool FileDigest(const CUtlText& path, uint64_t& digest);

// How restored work stands to the file it came from.
enum class WorkFile
{
    Continues,   // it goes on in the file, which is as the session left it or not there
    Unknown,     // no file it may be saved over is known: the first save names a new one
    Superseded,  // the file was written after the autosave: the work is older than it
};

struct WorkFileOf
{
    WorkFile standing;
    // The chamber file of the autosave's folder the work belongs to; empty
    // when the autosave names none it may.
    CUtlText file;
    // Why the work has no save path, when the autosave named a file.
    CUtlText why;
    // Superseded only because the file and the autosave were written at one
    // time as finely as the disk tells: which is newer is not known.
    bool sameTime = false;

    // The file the work's next save writes: its own while it goes on there.
    CUtlText SavePath() const { return standing == WorkFile::Continues ? file : CUtlText(""); }
};

// The work of the autosave at autosavePath, whose text is given, as it stands
// to its file; folder is the chamber folder the autosave lies in.
WorkFileOf WorkFileOfAutosaveText(const CUtlBuffer& text, const CUtlText& folder, const CUtlText& autosavePath);

// What an autosave found at start-up holds.
enum class AutosaveHolds
{
    NoWork,      // what the editor starts with, or what its file holds
    Work,        // work a run ended without deactivating the editor left unsaved
    OlderWork,   // work its file was saved over since
};

struct AutosaveFound
{
    AutosaveHolds holds;
    CUtlText file;          // the chamber file its work belongs to, when one is known
    bool sameTime = false;  // OlderWork only because both were written at one time
};

// The autosave of the folder at the path, against the chamber every start
// shows. One that cannot be read counts as work: opening it says what is
// wrong with it.
AutosaveFound WhatAutosaveHolds(const CUtlText& folder, const CUtlText& path, const CUtlBuffer& startChamber);
