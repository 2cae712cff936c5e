// CCommand: the argument record of a console command line. Tokenize splits a
// line by console rules: double-quoted arguments, "//" comments to the end of
// the line, and break characters that are arguments of their own. The record
// keeps a copy of the whole line so that the text after the command name can
// be handed on.
#pragma once

// A membership table of byte values, non-zero for a member.
struct characterset_t
{
    char set[256];
};

// Clears every entry, then sets the entries of the bytes of members (taken as
// unsigned). Does nothing when either pointer is null.
void MakeCharacterSet(characterset_t* set, const char* members);

class CCommand
{
public:
    enum
    {
        COMMAND_MAX_ARGC = 64,
        COMMAND_MAX_LENGTH = 512,  // line copy and argument storage, terminators included
        COMMAND_MAX_LINE = COMMAND_MAX_LENGTH - 2,
    };

    CCommand();
    // A record of given arguments, joined into the line copy with spaces (an
    // argument holding a space is quoted). Arguments beyond the 64th are
    // dropped with a warning; arguments that do not fit the record leave it
    // empty, with a warning.
    CCommand(int argc, const char** argv);

    // Splits the line; a null breakSet means the standard break set
    // ("{}()':"). False for a null or overlong line and when an argument does
    // not fit the record, which is then empty. An empty line gives true and no
    // arguments; more than 64 arguments keep the first 64 with a warning.
    bool Tokenize(const char* line, const characterset_t* breakSet = nullptr);
    void Clear();

    int ArgC() const { return m_nArgc; }
    // The argument, or the empty text outside 0..ArgC() - 1.
    const char* Arg(int index) const;
    const char* operator[](int index) const { return Arg(index); }
    // The line after the command name (from an opening quote of the second
    // argument on); empty with fewer than two arguments.
    const char* ArgS() const;
    // The whole line as tokenized.
    const char* GetCommandString() const { return m_pArgSBuffer; }
    // Byte offset of ArgS in the line copy.
    int ArgumentOffset() const { return m_nArgv0Size; }

    // The argument after the first one from index 1 on that equals name (letter
    // case ignored): the empty text when it is the last, null when none is found.
    const char* ArgumentAfter(const char* name) const;
    // ArgumentAfter read as a base-10 integer, or defaultValue when not found.
    int IntArgumentAfter(const char* name, int defaultValue) const;

    static const characterset_t* StandardBreakSet();

private:
    // Appends text to the line copy; false when the line would exceed its limit.
    bool AppendToLine(int& lineLength, const char* text, int length);

    int m_nArgc;
    int m_nArgv0Size;
    char m_pArgSBuffer[COMMAND_MAX_LENGTH];
    char m_pArgvBuffer[COMMAND_MAX_LENGTH];
    char* m_ppArgv[COMMAND_MAX_ARGC];
};
