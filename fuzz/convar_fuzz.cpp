// Console-variable value text, as a default and as an assignment. The three
// forms stay in step: the float is finite and, unless the text is a colour
// (whose float is its int), the int is the float truncated; the text is kept
// as written unless bounds changed the value; callbacks see the old text and
// float once per assignment; assigning the same text again changes nothing.
//
// Input: one byte choosing bounds and flags, then the text.
#include <float.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "foundation/convar.h"
#include "fuzz/fuzzsupport.h"

namespace {

constexpr float kMin = 0.0f;
constexpr float kMax = 10.0f;

struct Observed
{
    int calls = 0;
    std::string oldText;
    float oldFloat = 0.0f;
};

Observed s_Observed;

void RecordChange(IConVar*, const char* oldText, float oldFloat)
{
    ++s_Observed.calls;
    s_Observed.oldText = oldText ? oldText : "(null)";
    s_Observed.oldFloat = oldFloat;
}

void CheckFormsInStep(const ConVar& var)
{
    const float value = var.GetFloat();
    FUZZ_CHECK(isfinite(value));
    const bool colour = value == float(var.GetInt());
    FUZZ_CHECK(colour || var.GetInt() == ConVarFloatToInt(value));
}

void CheckDefault(const std::string& text)
{
    ConVar var("fuzz_default", text.c_str(), FCVAR_UNREGISTERED);
    FUZZ_CHECK(strcmp(var.GetString(), text.c_str()) == 0);
    CheckFormsInStep(var);
}

// The text kept after an assignment: the text itself, or the bounded value.
bool IsKeptText(const ConVar& var, const std::string& text, bool bounded)
{
    if (text == var.GetString())
        return true;
    char boundedText[64];
    snprintf(boundedText, sizeof(boundedText), "%f", double(var.GetFloat()));
    return bounded && (var.GetFloat() == kMin || var.GetFloat() == kMax) && strcmp(var.GetString(), boundedText) == 0;
}

void CheckAssignment(const std::string& text, bool bounded, bool neverAsString)
{
    const int flags = FCVAR_UNREGISTERED | (neverAsString ? FCVAR_NEVER_AS_STRING : 0);
    ConVar var("fuzz_assigned", "1", flags, "", bounded, kMin, bounded, kMax, RecordChange);
    s_Observed = Observed();
    var.AssignText(text.c_str());

    CheckFormsInStep(var);
    // Only a colour passes the bounds by, and it keeps its text as written.
    if (bounded && !(var.GetFloat() >= kMin && var.GetFloat() <= kMax))
        FUZZ_CHECK(var.GetFloat() == float(var.GetInt()) && (neverAsString || text == var.GetString()));
    if (neverAsString)
    {
        FUZZ_CHECK(strcmp(var.GetString(), "1") == 0 && s_Observed.calls == 0);
        return;
    }
    FUZZ_CHECK(IsKeptText(var, text, bounded));
    FUZZ_CHECK(s_Observed.calls == 1 && s_Observed.oldText == "1" && s_Observed.oldFloat == 1.0f);

    const std::string keptText = var.GetString();
    const float keptFloat = var.GetFloat();
    const int keptInt = var.GetInt();
    var.AssignText(text.c_str());
    FUZZ_CHECK(keptText == var.GetString() && keptFloat == var.GetFloat() && keptInt == var.GetInt());
    FUZZ_CHECK(s_Observed.calls == 2 && s_Observed.oldText == keptText && s_Observed.oldFloat == keptFloat);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::BeginInput(size, fuzz::kMaxLineBytes) || size < 1)
        return 0;
    const bool bounded = (data[0] & 1) != 0;
    const bool neverAsString = (data[0] & 2) != 0;
    // Texts end at their first NUL, as any C text does.
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::string text(bytes, strnlen(bytes, size - 1));
    CheckDefault(text);
    CheckAssignment(text, bounded, neverAsString);
    return 0;
}
