// Bracketed conditions. Symbols answer by their first letter, so that both
// truth values occur; a parse that fails leaves the result untouched.
#include <string>

#include "foundation/expressionevaluator.h"
#include "fuzz/fuzzsupport.h"

namespace {

bool SymbolValue(const char* name)
{
    return name[0] != '\0' && (static_cast<unsigned char>(name[0]) & 1) != 0;
}

void IgnoreError(const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::BeginInput(size, fuzz::kMaxLineBytes))
        return 0;
    const std::string expression(reinterpret_cast<const char*>(data), size);
    CExpressionEvaluator evaluator;
    bool result = true;
    if (!evaluator.Evaluate(&result, expression.c_str(), SymbolValue, IgnoreError))
        FUZZ_CHECK(result);
    bool withDefaults = false;
    evaluator.Evaluate(&withDefaults, expression.c_str());
    return 0;
}
