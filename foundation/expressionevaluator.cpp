/*
 * Turns a condition into a bool in three passes: a recursive descent parse builds a heap tree,
 * EvaluateNode folds it from the leaves up, and FreeTree releases it. Tokens are single
 * characters: m_cCurToken holds the current one and m_CurPosition already points past it, which
 * the parse steps rely on. Each step stores its node through a holder, so a half-built tree still
 * hangs from m_pRoot and is freed after a syntax error. The parse state lives in the object, so a
 * callback must not call Evaluate on the same evaluator.
 */
#include "foundation/expressionevaluator.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "foundation/strtools.h"
#include "keel/keyvaluessystem.h"
#include "keel/memalloc.h"

namespace {

// Bracketed conditions are copied to this size without their brackets.
constexpr int kConditionCopySize = 512;
// Both limits fit m_Identifier's 128 bytes: '$' plus 125 characters plus the terminator takes 127,
// as do 126 digits plus the terminator.
constexpr int kMaxSymbolCharacters = 125;  // after the '$'
constexpr int kMaxNumberDigits = 126;

struct PlatformSymbol
{
    const char* name;
    bool value;
};

// A name listed here is settled here, and the host is not asked about it. WIN32, LINUX and POSIX
// all hold at once.
const PlatformSymbol kPlatformSymbols[] = {
    {"WIN32", true}, {"WINDOWS", false}, {"X360", false},        {"PS3", false}, {"OSX", false},
    {"LINUX", true}, {"POSIX", true},    {"GAMECONSOLE", false}, {"DEMO", false},
};

bool IsSymbolCharacter(char c)
{
    // The cast matters where char is signed: isalnum is undefined for negative values other than
    // EOF.
    return isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

bool DefaultConditionSymbolValue(const char* name)
{
    if (name[0] == '$')
        ++name;
    for (const PlatformSymbol& symbol : kPlatformSymbols)
    {
        if (V_CompareNoCase(name, symbol.name) == 0)
            return symbol.value;
    }
    return KeyValuesSystem()->GetKeyValuesExpressionSymbol(name);
}

void ReportConditionError(const char* message)
{
    Warning("Conditional Error: %s\n", message);
}

CExpressionEvaluator::CExpressionEvaluator()
    : m_pRoot(nullptr),
      m_cCurToken('\0'),
      m_pExpression(""),
      m_CurPosition(0),
      m_Identifier(),
      m_pGetSymbolProc(nullptr),
      m_pSyntaxErrorProc(nullptr)
{
}

// Evaluate leaves the root null when it returns, so normally nothing is left to free here.
CExpressionEvaluator::~CExpressionEvaluator()
{
    FreeTree(m_pRoot);
}

bool CExpressionEvaluator::Evaluate(bool* result, const char* expression, GetSymbolProc_t symbolProc,
                                    SyntaxErrorProc_t errorProc)
{
    if (!expression)
        return false;
    // Has to live until the parse ends, because m_pExpression points into it.
    char unbracketed[kConditionCopySize];
    if (expression[0] == '[')
    {
        V_CopyBounded(unbracketed, expression + 1, kConditionCopySize);
        size_t length = strlen(unbracketed);
        if (length > 0 && unbracketed[length - 1] == ']')
            unbracketed[length - 1] = '\0';
        expression = unbracketed;
    }
    // From here on both callbacks are set, and ParseFactor and ReportError call them without a
    // check.
    m_pGetSymbolProc = symbolProc ? symbolProc : DefaultConditionSymbolValue;
    m_pSyntaxErrorProc = errorProc ? errorProc : ReportConditionError;
    m_pExpression = expression;
    m_CurPosition = 0;
    m_cCurToken = '\0';

    bool parsed = ParseTree();
    if (parsed)
        *result = EvaluateNode(m_pRoot);
    FreeTree(m_pRoot);
    m_pRoot = nullptr;
    m_pExpression = "";
    return parsed;
}

bool CExpressionEvaluator::ParseTree()
{
    NextToken();
    return ParseExpression(&m_pRoot);
}

void CExpressionEvaluator::NextToken()
{
    while (m_pExpression[m_CurPosition] == ' ')
        ++m_CurPosition;
    m_cCurToken = m_pExpression[m_CurPosition];
    // The end reads as NUL however often it is read.
    if (m_cCurToken != '\0')
        ++m_CurPosition;
}

bool CExpressionEvaluator::ReadOperator(bool* isOperator)
{
    *isOperator = false;
    if (m_cCurToken != '&' && m_cCurToken != '|')
        return true;
    // Taken straight from the text, not through NextToken, so "& &" is malformed. m_cCurToken
    // keeps the first character, which ParseExpression then stores as the node's value.
    char second = m_pExpression[m_CurPosition];
    if (second != '\0')
        ++m_CurPosition;
    if ((second & m_cCurToken) == m_cCurToken)
    {
        *isOperator = true;
        return true;
    }
    ReportError("Bad expression operator: '%c%c', expected C style operator", m_cCurToken, second);
    return false;
}

bool CExpressionEvaluator::ReadSymbol()
{
    // For "$LINUX && 1" the token is '$' and rest starts at "LINUX", so length becomes 5, the
    // identifier "$LINUX", and the position moves from 1 to 6.
    const char* rest = m_pExpression + m_CurPosition;
    int length = 0;
    if (m_cCurToken == '$')
    {
        while (IsSymbolCharacter(rest[length]))
            ++length;
        if (length > kMaxSymbolCharacters)
            return false;
    }
    else if (IsDigit(m_cCurToken))
    {
        while (IsDigit(rest[length]))
            ++length;
        if (length + 1 > kMaxNumberDigits)
            return false;
    }
    else
    {
        return false;
    }
    m_Identifier[0] = m_cCurToken;
    memcpy(m_Identifier + 1, rest, size_t(length));
    m_Identifier[length + 1] = '\0';
    m_CurPosition += length;
    return true;
}

// Each operator takes the whole tree so far as its left child, which gives the grouping from the
// left: "1 || 0 && 0" becomes (1 || 0) && 0 and is false, where C would give true.
bool CExpressionEvaluator::ParseExpression(ExprNode** holder)
{
    if (!ParseTerm(holder))
        return false;
    for (;;)
    {
        bool isOperator;
        if (!ReadOperator(&isOperator))
            return false;
        if (!isOperator)
            return true;  // whatever follows is not part of the expression
        ExprNode* node = MakeNode(KIND_OPERATOR, static_cast<unsigned char>(m_cCurToken), *holder);
        if (!node)
            return false;
        *holder = node;
        NextToken();
        if (!ParseTerm(&node->right))
            return false;
    }
}

// ParseFactor stops at a '!' without filling the holder, so the holder must be null on entry; the
// root and every fresh right child are. In "!!$A" the first '!' gets an empty right side and
// becomes the ignored left child of the second, leaving just the negation of $A.
bool CExpressionEvaluator::ParseTerm(ExprNode** holder)
{
    if (!ParseFactor(holder))
        return false;
    while (m_cCurToken == '!')
    {
        ExprNode* node = MakeNode(KIND_NOT, 0, *holder);
        if (!node)
            return false;
        *holder = node;
        NextToken();
        if (!ParseFactor(&node->right))
            return false;
    }
    return true;
}

bool CExpressionEvaluator::ParseFactor(ExprNode** holder)
{
    if (m_cCurToken == '(')
    {
        NextToken();
        if (!ParseExpression(holder))
            return false;
        NextToken();  // the closing parenthesis, not examined
        return true;
    }
    if (m_cCurToken == '!')
        return true;  // the term builds the negation
    if (!ReadSymbol())
    {
        ReportError("Bad expression token: %c", m_cCurToken);
        return false;
    }
    // Symbols are resolved while parsing, so both sides of an operator are asked for, even when
    // the left side already decides. A number too large for long still counts as true, since
    // strtol clamps it.
    bool value = m_Identifier[0] == '$' ? m_pGetSymbolProc(m_Identifier) : strtol(m_Identifier, nullptr, 10) != 0;
    *holder = MakeNode(KIND_LEAF, value, nullptr);
    if (!*holder)
        return false;
    NextToken();
    return true;
}

// Takes over left; the caller must store the new node in the holder that left came from, or the
// tree loses it.
CExpressionEvaluator::ExprNode* CExpressionEvaluator::MakeNode(int kind, unsigned char value, ExprNode* left)
{
    if (kind != KIND_OPERATOR && kind != KIND_NOT && kind != KIND_LEAF)
    {
        ReportError("Logic Error in CExpressionEvaluator");
        return nullptr;
    }
    ExprNode* node = static_cast<ExprNode*>(g_pMemAlloc->Alloc(sizeof(ExprNode)));
    node->left = left;
    node->right = nullptr;
    node->kind = kind;
    node->value = value;
    return node;
}

// A null child reads as false, which covers the missing left side of a plain negation. The node is
// rewritten as a leaf but keeps its child links, so FreeTree still reaches the whole tree.
bool CExpressionEvaluator::EvaluateNode(ExprNode* node)
{
    if (!node)
        return false;
    bool left = EvaluateNode(node->left);
    bool right = EvaluateNode(node->right);
    bool result;
    switch (node->kind)
    {
    case KIND_OPERATOR: result = node->value == '&' ? (left && right) : (left || right); break;
    case KIND_NOT: result = !right; break;  // the left side is evaluated and ignored
    default: result = node->value != 0; break;
    }
    node->kind = KIND_LEAF;
    node->value = result;
    return result;
}

void CExpressionEvaluator::FreeTree(ExprNode* node)
{
    if (!node)
        return;
    FreeTree(node->left);
    FreeTree(node->right);
    g_pMemAlloc->Free(node);
}

void CExpressionEvaluator::ReportError(const char* format, ...)
{
    char message[256];
    va_list args;
    va_start(args, format);
    V_FormatArgs(message, sizeof(message), format, args);  // quietly cut to 255 characters
    va_end(args);
    m_pSyntaxErrorProc(message);
}
