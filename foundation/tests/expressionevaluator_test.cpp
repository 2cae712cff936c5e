/*
 * Checks how conditional expressions such as "[$X360 || !$PS3]" are parsed and valued. An
 * expression goes through the fixture's evaluator, which asks either the default symbol lookup or
 * a procedure passed by the test, and the outcome is folded into 1, 0 or -1. The operator tests
 * drive symbols from a global pattern and record the names asked for, while the error tests
 * collect messages in a global list or count them in the console log. These globals outlive a
 * test, so each user sets or clears them before evaluating.
 */
#include "foundation/expressionevaluator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/runtimefixture.h"

namespace {

class ExpressionEvaluatorTest : public RuntimeTest
{
protected:
    // Symbols set by a test are dropped first, while the runtime of the base fixture is still up,
    // so that they do not reach the next test.
    void TearDown() override
    {
        keeltest::ResetExpressionSymbols();
        RuntimeTest::TearDown();
    }

    // The truth value, or -1 when the expression does not parse.
    int Evaluate(const char* expression, GetSymbolProc_t symbols = nullptr)
    {
        // A failed parse leaves the result alone, so the return value has to be looked at first
        // and the false set here is never reported as an answer.
        bool result = false;
        return m_Evaluator.Evaluate(&result, expression, symbols, nullptr) ? int(result) : -1;
    }

    CExpressionEvaluator m_Evaluator;
};

// $A, $B and $C from the letters of a global pattern: "TF?" means A true,
// B false, C true (anything else).
std::string g_Pattern;
std::vector<std::string> g_Asked;

// The letter after the '$' picks the position: with "TF", $A reads index 0 and is true, $B reads
// index 1 and is false. $C lies past the end and is false. A character below 'A' wraps to a huge
// index and is false as well. Later characters are ignored, so $A_1 counts as $A.
bool PatternSymbol(const char* name)
{
    g_Asked.push_back(name);
    size_t index = size_t(name[1] - 'A');
    return index < g_Pattern.size() && g_Pattern[index] != 'F';
}

std::vector<std::string> g_Errors;

void CollectError(const char* message)
{
    g_Errors.push_back(message);
}

TEST_F(ExpressionEvaluatorTest, PlatformSymbols)
{
    struct Case { const char* expression; int expected; };
    // $WIN32 and $LINUX are both true at once, so neither can be used to rule out the other. A
    // number is true unless its value is zero, as "007" shows.
    const Case cases[] = {
        {"[$WIN32]", 1}, {"[$LINUX]", 1}, {"[$POSIX]", 1}, {"[$linux]", 1},
        {"[$X360]", 0},  {"[$OSX]", 0},   {"[$DEMO]", 0},  {"[$PS3]", 0},
        {"[$WINDOWS]", 0}, {"[$GAMECONSOLE]", 0},
        {"[!$X360 && $LINUX]", 1}, {"[$X360 || !$PS3]", 1}, {"[$WIN32 && ($X360 || $PS3)]", 0},
        {"$LINUX", 1},  // brackets are optional
        {"[1]", 1}, {"[0]", 0}, {"[007]", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Evaluate(c.expression), c.expected) << c.expression;
    EXPECT_EQ(LogCountContaining("Conditional Error"), 0u);
}

TEST_F(ExpressionEvaluatorTest, UnknownNamesGoToTheHostWithoutTheDollar)
{
    // A well-formed name that nobody has set is false, not a parse error.
    EXPECT_EQ(Evaluate("[$LOWVIOLENCE]"), 0);
    keeltest::SetExpressionSymbol("LOWVIOLENCE", true);
    EXPECT_EQ(Evaluate("[$LOWVIOLENCE]"), 1);
    keeltest::SetExpressionSymbol("$DOLLARED", true);
    EXPECT_EQ(Evaluate("[$DOLLARED]"), 0) << "the host is asked for the name without its '$'";
    // The symbol was set in capitals, so this also shows that the lookup ignores case.
    EXPECT_TRUE(DefaultConditionSymbolValue("lowviolence"));
}

TEST_F(ExpressionEvaluatorTest, TruthTableOfTheOperators)
{
    struct Case { const char* expression; const char* pattern; int expected; };
    // The grouping matters for "$A || $B && $C" with "TFF": from the left it is (1 || 0) && 0 = 0,
    // while C precedence would give 1 || (0 && 0) = 1. In "$A !$B" the last term decides: "TT"
    // gives !1 = 0 and "FF" gives !0 = 1.
    const Case cases[] = {
        // && and || on every pair.
        {"$A && $B", "FF", 0}, {"$A && $B", "FT", 0}, {"$A && $B", "TF", 0}, {"$A && $B", "TT", 1},
        {"$A || $B", "FF", 0}, {"$A || $B", "FT", 1}, {"$A || $B", "TF", 1}, {"$A || $B", "TT", 1},
        {"!$A", "F", 1}, {"!$A", "T", 0},
        // Equal precedence, grouped from the left: (($A || $B) && $C).
        {"$A || $B && $C", "TFF", 0}, {"$A || $B && $C", "FTT", 1},
        {"$A || ($B && $C)", "TFF", 1},
        // A second '!' does not cancel the first; a '!' after a term negates what follows.
        {"!!$A", "T", 0}, {"!!$A", "F", 1},
        {"$A !$B", "TT", 0}, {"$A !$B", "FF", 1},
        // Text after a complete expression is ignored.
        {"$A == $B", "TF", 1}, {"$A == $B", "FT", 0},
        {"  (  $A  )  ", "T", 1},
    };
    for (const Case& c : cases)
    {
        g_Pattern = c.pattern;
        EXPECT_EQ(Evaluate(c.expression, PatternSymbol), c.expected) << c.expression << " with " << c.pattern;
    }

    g_Asked.clear();
    g_Pattern = "TT";
    // Both symbols are true, so the value of && depends on each of them and both must be asked, in
    // order. The name runs on through '_' and digits.
    Evaluate("[$A_1 && $B]", PatternSymbol);
    EXPECT_EQ(g_Asked, (std::vector<std::string>{"$A_1", "$B"})) << "symbols are asked with their '$'";
}

TEST_F(ExpressionEvaluatorTest, SyntaxErrorsAreReportedOnce)
{
    struct Case { const char* expression; const char* message; };
    // An operator error quotes two characters, which is why "& " ends in a space. A token error
    // quotes one, or none where a term is missing before the ']' or the end.
    const Case cases[] = {
        {"[$WIN32 & $LINUX]", "Bad expression operator: '& ', expected C style operator"},
        {"[$WIN32 |x $LINUX]", "Bad expression operator: '|x', expected C style operator"},
        {"[WIN32]", "Bad expression token: W"},
        {"[]", "Bad expression token: "},
        {"[$WIN32 && ]", "Bad expression token: "},
        {"[$LINUX || (x)]", "Bad expression token: x"},
    };
    for (const Case& c : cases)
    {
        g_Errors.clear();
        // Starting from true makes a stray write of false visible.
        bool result = true;
        EXPECT_FALSE(m_Evaluator.Evaluate(&result, c.expression, nullptr, CollectError)) << c.expression;
        EXPECT_TRUE(result) << "the result is untouched: " << c.expression;
        EXPECT_EQ(g_Errors, (std::vector<std::string>{c.message})) << c.expression;
    }

    // The default report is a console warning.
    EXPECT_EQ(Evaluate("[$X360 & $PS3]"), -1);
    // No error procedure was passed, so the message goes to the log with the "Conditional Error: "
    // prefix.
    EXPECT_EQ(LogCountContaining("Conditional Error: Bad expression operator: '& ', expected C style operator"), 1u);
    EXPECT_EQ(Evaluate("[!WIN32]"), -1);
    EXPECT_EQ(LogCountContaining("Conditional Error: Bad expression token: W"), 1u);

    // A null expression is refused like one that does not parse.
    bool result = true;
    EXPECT_FALSE(m_Evaluator.Evaluate(&result, nullptr));
}

TEST_F(ExpressionEvaluatorTest, OverlongSymbolsAndNumbersAreNotSymbols)
{
    // The limit is on the whole token: '$' and 125 letters make 126 characters and pass, one more
    // fails. Digits have the same limit, 126 passing and 127 failing, although they have no '$'.
    std::string symbol = "$" + std::string(125, 'A');
    keeltest::SetExpressionSymbol(symbol.c_str() + 1, true);
    EXPECT_EQ(Evaluate(symbol.c_str()), 1) << "125 characters after the '$' still make a symbol";
    EXPECT_EQ(Evaluate(("$" + std::string(126, 'A')).c_str()), -1);
    EXPECT_EQ(Evaluate(std::string(126, '1').c_str()), 1);
    EXPECT_EQ(Evaluate(std::string(127, '1').c_str()), -1);
    EXPECT_EQ(LogCountContaining("Bad expression token: $"), 1u);
}

}  // namespace
