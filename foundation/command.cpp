/*
 * Turns a command line, or a ready argument array, into a fixed-size record that owns its text.
 * Both routes fill two buffers: one holds the whole line, the other the arguments packed one after
 * another with their terminators, and m_ppArgv points into the second. The argument count is what
 * makes those pointers valid, so readers go through Arg or check the count. The standard break set
 * is shared by all records and built on first use.
 */
#include "foundation/command.h"

#include <stdlib.h>
#include <string.h>

#include "foundation/strtools.h"
#include "foundation/utlbuffer.h"
#include "keel/dbg.h"

namespace {

characterset_t s_BreakSet;
bool s_bBuiltBreakSet = false;

// The flag and the table need no constructor to run, so a CCommand built during static
// initialization in another translation unit still finds a filled table.
void EnsureStandardBreakSet()
{
    if (s_bBuiltBreakSet)
        return;
    s_bBuiltBreakSet = true;
    MakeCharacterSet(&s_BreakSet, "{}()':");
}

// Bytes argument holds in the line copy: quoted when it contains a space.
int LineLengthOf(const char* argument)
{
    const int length = V_SafeLength(argument);
    return strchr(argument, ' ') ? length + 2 : length;
}

}  // namespace

void MakeCharacterSet(characterset_t* set, const char* members)
{
    if (!set || !members)
        return;
    memset(set->set, 0, sizeof(set->set));
    // The cast keeps bytes above 127 from becoming negative indexes where char is signed. The
    // terminator ends the loop, so byte 0 is not a member.
    for (const char* c = members; *c; ++c)
        set->set[static_cast<unsigned char>(*c)] = 1;
}

CCommand::CCommand()
{
    EnsureStandardBreakSet();
    Clear();
}

CCommand::CCommand(int argc, const char** argv)
{
    EnsureStandardBreakSet();
    Clear();
    if (argc <= 0 || !argv)
        return;
    if (argc > COMMAND_MAX_ARGC)
    {
        Warning("CCommand::CCommand: Encountered command which overflows the argument buffer.. Clamped!\n");
        argc = COMMAND_MAX_ARGC;
    }

    // The two lengths grow apart: the line gains spaces and quotes, the storage gains terminators.
    // For "say" and "a b" the line needs 9 bytes and the storage 8.
    int lineLength = 0;
    int used = 0;
    for (int i = 0; i < argc; ++i)
    {
        const char* argument = argv[i] ? argv[i] : "";
        const int length = V_SafeLength(argument);
        const bool quoted = strchr(argument, ' ') != nullptr;
        const bool fitsArguments = used + length + 1 <= COMMAND_MAX_LENGTH;
        // The chain appends separator, quote, text and quote in that order and stops at the first
        // piece that does not fit. A half-written line is harmless because the failure branch
        // clears the record.
        const bool fitsLine = (i == 0 || AppendToLine(lineLength, " ", 1)) &&
                              (!quoted || AppendToLine(lineLength, "\"", 1)) &&
                              AppendToLine(lineLength, argument, length) &&
                              (!quoted || AppendToLine(lineLength, "\"", 1));
        if (!fitsArguments || !fitsLine)
        {
            Warning("CCommand::CCommand: Encountered command which overflows the tokenizer buffer.. Skipping!\n");
            Clear();
            return;
        }
        m_ppArgv[i] = m_pArgvBuffer + used;
        memcpy(m_ppArgv[i], argument, size_t(length) + 1);
        used += length + 1;
    }
    m_pArgSBuffer[lineLength] = '\0';
    m_nArgc = argc;
    // Just after the command name as written, its quotes included.
    m_nArgv0Size = LineLengthOf(argv[0] ? argv[0] : "");
}

bool CCommand::AppendToLine(int& lineLength, const char* text, int length)
{
    // The 510-byte limit leaves room in the 512-byte buffer for the terminator, which the
    // constructor writes once after the last argument.
    if (lineLength + length > COMMAND_MAX_LINE)
        return false;
    memcpy(m_pArgSBuffer + lineLength, text, size_t(length));
    lineLength += length;
    return true;
}

void CCommand::Clear()
{
    // Old entries of m_ppArgv stay behind; a count of zero is what hides them from Arg.
    m_nArgc = 0;
    m_nArgv0Size = 0;
    m_pArgSBuffer[0] = '\0';
}

const characterset_t* CCommand::StandardBreakSet()
{
    EnsureStandardBreakSet();
    return &s_BreakSet;
}

bool CCommand::Tokenize(const char* line, const characterset_t* breakSet)
{
    Clear();
    if (!line)
        return false;
    if (!breakSet)
        breakSet = StandardBreakSet();

    const int lineLength = V_SafeLength(line);
    if (lineLength > COMMAND_MAX_LINE)
    {
        Warning("CCommand::Tokenize: Encountered command which overflows the tokenizer buffer.. Skipping!\n");
        return false;
    }
    memcpy(m_pArgSBuffer, line, size_t(lineLength) + 1);

    // Reads from the record's own copy, so offsets from TellGet are also offsets into the text
    // that ArgS returns.
    CUtlBuffer buffer(m_pArgSBuffer, lineLength, CUtlBuffer::TEXT_BUFFER | CUtlBuffer::READ_ONLY_BUFFER);
    int used = 0;
    while (buffer.IsValid() && m_nArgc < COMMAND_MAX_ARGC)
    {
        const int room = COMMAND_MAX_LENGTH - used;
        const int readStart = buffer.TellGet();
        char lastByte;
        // With no room left, any further argument does not fit.
        char* destination = room > 0 ? m_pArgvBuffer + used : &lastByte;
        const int length = buffer.ReadBreakToken(breakSet->set, destination, room > 0 ? room : 1, true);
        if (length < 0)
            break;
        // A token as long as the room has no byte left for its terminator. Accepted tokens are
        // shorter, so used never passes 512 and room never turns negative.
        if (room == 0 || length == room)
        {
            Clear();
            return false;
        }

        if (m_nArgc == 1)
        {
            // The text after the command name starts at the second argument,
            // its opening quote included.
            int start = buffer.TellGet();
            // Steps back from the read position over the closing quote, the text and the opening
            // quote. For say "hi there" with the position at 14: 13, then 5, then 4. The readStart
            // test leaves a quote that closed the command name alone, as in "say"hello, where
            // start and readStart are both 5.
            if (start > 0 && m_pArgSBuffer[start - 1] == '"')
                --start;
            start -= length;
            if (start > readStart && m_pArgSBuffer[start - 1] == '"')
                --start;
            m_nArgv0Size = start;
        }

        m_ppArgv[m_nArgc++] = m_pArgvBuffer + used;
        if (m_nArgc == COMMAND_MAX_ARGC)
        {
            Warning("CCommand::Tokenize: Encountered command which overflows the argument buffer.. Clamped!\n");
            break;
        }
        if (!buffer.IsValid())
            break;
        used += length + 1;
    }
    return true;
}

const char* CCommand::Arg(int index) const
{
    return index >= 0 && index < m_nArgc ? m_ppArgv[index] : "";
}

const char* CCommand::ArgS() const
{
    return m_nArgv0Size ? m_pArgSBuffer + m_nArgv0Size : "";
}

const char* CCommand::ArgumentAfter(const char* name) const
{
    for (int i = 1; i < m_nArgc; ++i)
    {
        if (V_CompareNoCase(m_ppArgv[i], name) == 0)
            return i + 1 < m_nArgc ? m_ppArgv[i + 1] : "";
    }
    return nullptr;
}

int CCommand::IntArgumentAfter(const char* name, int defaultValue) const
{
    // A name that is the last argument yields the empty text, which strtol reads as 0; the default
    // applies only when the name is absent.
    const char* value = ArgumentAfter(name);
    return value ? int(strtol(value, nullptr, 10)) : defaultValue;
}
