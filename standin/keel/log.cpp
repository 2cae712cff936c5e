// Console stand-in: every line goes to a capture that tests read, and is
// echoed to standard error unless a test turned that off.
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "keel/dbg.h"
#include "keel/platform.h"
#include "standin/keel/testcontrol.h"

using keeltest::LogChannel;
using keeltest::LogEntry;
using keeltest::LogLevel;

namespace {

// Formats each console message into a heap text and appends it, with its channel and level, to a
// growing array that tests count, search and clear. Msg and its relatives go through Record to
// Store, which takes ownership of the text and may echo it. Error and _ExitOnFatalAssert bypass
// the array, write straight to standard error and end the process. The lock guards the array and
// the echo flag.
pthread_mutex_t g_LogLock = PTHREAD_MUTEX_INITIALIZER;
LogEntry* g_Entries = nullptr;
size_t g_Count = 0;
size_t g_Capacity = 0;
bool g_Echo = true;

struct Locked
{
    Locked() { pthread_mutex_lock(&g_LogLock); }
    ~Locked() { pthread_mutex_unlock(&g_LogLock); }
};

// Measures first, then writes: "plain %d\n" with 1 measures 8 characters and gets 9 bytes for the
// terminator. The caller owns the result and must free it or hand it to Store.
char* FormatText(const char* format, va_list args)
{
    va_list copy;
    // A va_list is used up by one pass, so the measuring call works on a copy and leaves args for
    // the second.
    va_copy(copy, args);
    int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0)
        length = 0;
    char* text = static_cast<char*>(malloc(size_t(length) + 1));
    if (!text)
        abort();
    vsnprintf(text, size_t(length) + 1, format, args);
    return text;
}

// The tag appears only in the echo; the stored text stays as the caller formatted it.
const char* LevelTag(LogLevel level)
{
    switch (level)
    {
    case LogLevel::Warning: return "warning: ";
    case LogLevel::Error: return "error: ";
    default: return "";
    }
}

// Keeps the text (which the log then owns), echoed when asked and allowed.
void Store(LogChannel channel, LogLevel level, char* text, bool echo)
{
    // Echoing inside the lock keeps the printed order the same as the stored order.
    Locked lock;
    if (echo && g_Echo)
        fprintf(stderr, "%s%s", LevelTag(level), text);
    if (g_Count == g_Capacity)
    {
        size_t capacity = g_Capacity ? g_Capacity * 2 : 64;
        LogEntry* grown = static_cast<LogEntry*>(realloc(g_Entries, capacity * sizeof(LogEntry)));
        if (!grown)
            abort();
        g_Entries = grown;
        g_Capacity = capacity;
    }
    g_Entries[g_Count++] = LogEntry{channel, level, text};
}

void Record(LogChannel channel, LogLevel level, const char* format, va_list args)
{
    Store(channel, level, FormatText(format, args), true);
}

}  // namespace

// Expands to several statements and reads a parameter called format, so it can serve only as the
// body of a variadic function with that name.
#define KEEL_FORWARD(channel, level)        \
    va_list args;                           \
    va_start(args, format);                 \
    Record(channel, level, format, args);   \
    va_end(args)

void Msg(const char* format, ...) { KEEL_FORWARD(LogChannel::General, LogLevel::Message); }
void Warning(const char* format, ...) { KEEL_FORWARD(LogChannel::General, LogLevel::Warning); }
void DevMsg(const char* format, ...) { KEEL_FORWARD(LogChannel::Developer, LogLevel::Message); }
void DevWarning(const char* format, ...) { KEEL_FORWARD(LogChannel::Developer, LogLevel::Warning); }
void ConMsg(const char* format, ...) { KEEL_FORWARD(LogChannel::Console, LogLevel::Message); }

// Declares text: the variadic function's arguments formatted into a new text.
#define KEEL_FORMAT_ARGUMENTS(text)               \
    va_list args;                                 \
    va_start(args, format);                       \
    char* const text = FormatText(format, args);  \
    va_end(args)

void Error(const char* format, ...)
{
    KEEL_FORMAT_ARGUMENTS(text);
    // Always reaches standard error: death tests match on it.
    fprintf(stderr, "Error: %s", text);
    // The empty check must come first, because strlen(text) - 1 would wrap around for an empty
    // text.
    if (text[0] == '\0' || text[strlen(text) - 1] != '\n')
        fputc('\n', stderr);
    free(text);
    Plat_ExitProcess(1);
}

void LoggingSystem_LogAssert(const char* format, ...)
{
    KEEL_FORMAT_ARGUMENTS(text);
    // On standard error whatever the echo: death tests match on it.
    fprintf(stderr, "%s", text);
    // Store now owns the text, so it must not be freed here. The false stops a second print of
    // what was just written.
    Store(LogChannel::General, LogLevel::Error, text, false);
}

// A headless runtime has no dialog to show.
bool ShouldUseNewAssertDialog() { return false; }
bool DoNewAssertDialog(const char*, int, const char*) { return false; }

void _ExitOnFatalAssert(const char* file, int line)
{
    fprintf(stderr, "Fatal assertion at %s (%d)\n", file, line);
    Plat_ExitProcess(1);
}

namespace keeltest {

// Frees the texts, so pointers taken from an earlier LogAt become invalid. The array keeps its
// capacity for later entries.
void ClearLog()
{
    Locked lock;
    for (size_t i = 0; i < g_Count; ++i)
        free(const_cast<char*>(g_Entries[i].text));
    g_Count = 0;
}

size_t LogCount()
{
    Locked lock;
    return g_Count;
}

LogEntry LogAt(size_t index)
{
    Locked lock;
    // An index past the end yields a harmless empty message instead of reading outside the array;
    // its text is a literal, not a log-owned block.
    if (index >= g_Count)
        return LogEntry{LogChannel::General, LogLevel::Message, ""};
    return g_Entries[index];
}

// Counts entries, not occurrences: a text holding the fragment twice adds one.
size_t LogCountContaining(const char* fragment)
{
    Locked lock;
    size_t matches = 0;
    for (size_t i = 0; i < g_Count; ++i)
    {
        if (strstr(g_Entries[i].text, fragment))
            ++matches;
    }
    return matches;
}

// Turning the echo off affects Store alone; entries are still captured, and Error and assertion
// texts are still printed.
void SetLogEcho(bool echo)
{
    Locked lock;
    g_Echo = echo;
}

bool IsLogEchoing()
{
    Locked lock;
    return g_Echo;
}

}  // namespace keeltest
