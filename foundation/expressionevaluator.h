// Evaluator of the bracketed conditions of tree text, such as [$WIN32] or
// [!$X360 && $LINUX]: boolean expressions over named symbols and decimal
// numbers with !, &&, || and parentheses.
//
// The rules kept from the file format: && and || have equal precedence and
// group from the left; !!$A is the negation of A; $A !$B is the negation of
// B; text after a complete expression is ignored.
#pragma once

#include "keel/dbg.h"

// Answers whether a symbol ("$" included) holds.
typedef bool (*GetSymbolProc_t)(const char* name);
// Receives each syntax error message.
typedef void (*SyntaxErrorProc_t)(const char* message);

// The built-in platform symbols; any other name (without its '$') is asked of
// the host's key-values system.
bool DefaultConditionSymbolValue(const char* name);
// Prints "Conditional Error: <message>" as a console warning.
void ReportConditionError(const char* message);

class CExpressionEvaluator
{
public:
    CExpressionEvaluator();
    ~CExpressionEvaluator();
    CExpressionEvaluator(const CExpressionEvaluator&) = delete;
    CExpressionEvaluator& operator=(const CExpressionEvaluator&) = delete;

    // Parses and evaluates expression (one enclosing pair of brackets is
    // dropped). Null callbacks mean the defaults above. Returns false, with
    // *result untouched, for a null expression or a syntax error.
    bool Evaluate(bool* result, const char* expression, GetSymbolProc_t symbolProc = nullptr,
                  SyntaxErrorProc_t errorProc = nullptr);

private:
    enum NodeKind_t { KIND_OPERATOR = 0, KIND_NOT = 1, KIND_LEAF = 2 };

    struct ExprNode
    {
        ExprNode* left;
        ExprNode* right;
        int kind;
        unsigned char value;  // '&' or '|' for an operator; the truth value of a leaf
    };

    // Each parse step fills a holder: the root or a child field of a node.
    bool ParseTree();
    bool ParseExpression(ExprNode** holder);
    bool ParseTerm(ExprNode** holder);
    bool ParseFactor(ExprNode** holder);
    // Whether the current token starts a C-style && or ||; false after
    // reporting a malformed one.
    bool ReadOperator(bool* isOperator);
    // Reads a $symbol or a number starting at the current token into the identifier.
    bool ReadSymbol();
    void NextToken();
    ExprNode* MakeNode(int kind, unsigned char value, ExprNode* left);
    static bool EvaluateNode(ExprNode* node);
    static void FreeTree(ExprNode* node);
    void ReportError(const char* format, ...) KEEL_PRINTF(2, 3);

    ExprNode* m_pRoot;
    char m_cCurToken;
    const char* m_pExpression;
    int m_CurPosition;
    char m_Identifier[128];
    GetSymbolProc_t m_pGetSymbolProc;
    SyntaxErrorProc_t m_pSyntaxErrorProc;
};
