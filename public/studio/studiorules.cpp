// Controller rule programs: each program turns controller values into one
// output weight on a small stack of floats.
#include <math.h>

#include <atomic>

#include "keel/dbg.h"
#include "studio/studio.h"
#include "studio/studiolookup.h"

namespace {

// A push onto 32 values is refused, and the rule that tried it gives 0.
constexpr int kRuleStackSize = 32;
// Divisors at or below this give a quotient of 0, and that includes negative ones: 6 / 2 is 3, but
// 6 / -2 is 0.
constexpr float kSmallestDivisor = 0.0001f;

// Where the evaluators part ways: the suppress opcode and the result slot.
enum class RuleDialect
{
    Bottom,  // suppress scales the value below the group; the result is the bottom value
    Top,     // suppress scales the top by the group below it; the result is the top value
};

// A fixed stack that refuses to run over or under instead of touching memory
// outside it.
class RuleStack
{
public:
    bool Push(float value)
    {
        if (m_Depth >= kRuleStackSize)
            return false;
        // m_Depth is the index of the next free slot, so the top value sits at m_Depth - 1.
        m_Values[m_Depth++] = value;
        return true;
    }
    // Counts can come straight from a program's operations, so a negative one must fail here.
    // Has(0) holds even on an empty stack.
    bool Has(int count) const { return count >= 0 && count <= m_Depth; }
    // Value i places below the top (0 is the top); Has(i + 1) first.
    float FromTop(int i) const { return m_Values[m_Depth - 1 - i]; }
    // Does not check the depth, so Has(count) must have passed first.
    void Drop(int count) { m_Depth -= count; }
    // Replaces the top count values by one.
    void Replace(int count, float value)
    {
        // There is no test for a full stack because the callers replace at least one value, so the
        // depth cannot grow. A count of 0 would need Push instead.
        m_Depth -= count;
        m_Values[m_Depth++] = value;
    }
    int Depth() const { return m_Depth; }
    // Valid once something has been pushed; Run tests the depth before it asks.
    float Bottom() const { return m_Values[0]; }

private:
    // Left uninitialised, since slots at or above m_Depth are not read before a push fills them.
    float m_Values[kRuleStackSize];
    int m_Depth = 0;
};

// A NaN fails both comparisons and comes back unchanged.
float Clamp01(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

// Runs one program at a time and keeps no values between runs. It reads the output array that
// EvaluateRules is filling, so a program can use the results of programs before it.
class RuleRunner
{
public:
    RuleRunner(StudioModelHeader& header, const float* inputs, const float* outputs, RuleDialect dialect)
        : m_Header(header), m_pInputs(inputs), m_pOutputs(outputs), m_Dialect(dialect)
    {
    }

    // The rule's result; 0 for a rule that breaks its stack or a table.
    float Run(const StudioRuleProgram& rule)
    {
        // Each program starts with an empty stack, so nothing left over by one can reach the next.
        RuleStack stack;
        const uint8_t* base = reinterpret_cast<const uint8_t*>(&rule);
        for (int i = 0; i < rule.m_OperationCount; ++i)
        {
            // Operations are counted from the program record, not from the header. With an offset
            // of 24, operation 2 is read at byte 40 of the record.
            const uint8_t* at = studio_detail::BytesAt(base, int64_t(rule.m_OperationOffset) +
                                                                 int64_t(i) * int64_t(sizeof(StudioRuleOperation)));
            // The first operation that fails ends the program with 0, and values computed so far
            // are thrown away.
            if (!at || !Step(*reinterpret_cast<const StudioRuleOperation*>(at), stack))
                return 0.0f;
        }
        // Covers a program without operations and one whose operations push nothing.
        if (stack.Depth() == 0)
            return 0.0f;
        // The dialects agree when one value is left. With 0.2 below 0.9, Bottom gives 0.2 and Top
        // gives 0.9.
        return m_Dialect == RuleDialect::Bottom ? stack.Bottom() : stack.FromTop(0);
    }

private:
    const StudioController* Controller(int index) const { return m_Header.Controller(index); }

    // The index names a controller record, and that record names the input slot, so both steps
    // must succeed. The output is left unwritten on failure.
    bool ControllerValue(int index, float* value) const
    {
        const StudioController* controller = Controller(index);
        if (!controller || !IsControllerInputSlot(&m_Header, controller->m_InputIndex))
            return false;
        *value = m_pInputs[controller->m_InputIndex];
        return true;
    }

    // A controller number that a program left on its stack.
    static bool ControllerNumber(float value, int* index)
    {
        // Converting a float outside the range of int is undefined, so the range is tested first.
        // The negated form also rejects NaN. The conversion drops the fraction, so 2.9 selects
        // controller 2.
        if (!(value > -2147483648.0f && value < 2147483648.0f))
            return false;
        *index = int(value);
        return true;
    }

    // (v - lo) / (hi - lo), optionally clamped; equal bounds give a step at hi.
    bool Ramp(int index, bool clamp, float* ramp) const
    {
        const StudioController* controller = Controller(index);
        if (!controller || !IsControllerInputSlot(&m_Header, controller->m_InputIndex))
            return false;
        const float value = m_pInputs[controller->m_InputIndex];
        // Handled apart because the division below would have a zero divisor.
        if (controller->m_Min == controller->m_Max)
        {
            *ramp = value >= controller->m_Max ? 1.0f : 0.0f;
            return true;
        }
        // Bounds in reverse order still work: with a minimum of 10 and a maximum of 0, a value of
        // 2.5 gives -7.5 / -10 = 0.75.
        const float raw = (value - controller->m_Min) / (controller->m_Max - controller->m_Min);
        *ramp = clamp ? Clamp01(raw) : raw;
        return true;
    }

    // The value pushed first is the left operand, so pushing 7, then 2, then subtracting gives 5.
    bool Binary(RuleStack& stack, int opcode) const
    {
        if (!stack.Has(2))
            return false;
        const float second = stack.FromTop(1), top = stack.FromTop(0);
        float result = 0.0f;
        switch (opcode)
        {
        case RULE_OP_ADD: result = second + top; break;
        case RULE_OP_SUB: result = second - top; break;
        case RULE_OP_MUL: result = second * top; break;
        case RULE_OP_DIV: result = top > kSmallestDivisor ? second / top : 0.0f; break;
        case RULE_OP_MAX: result = second > top ? second : top; break;
        // This is the minimum. Step sends six opcodes here and the other five have their own case.
        default: result = second < top ? second : top; break;
        }
        stack.Replace(2, result);
        return true;
    }

    // Multiplies count values, starting first places below the top. An empty range gives 1.
    float Product(const RuleStack& stack, int first, int count) const
    {
        float product = 1.0f;
        for (int i = first; i < first + count; ++i)
            product *= stack.FromTop(i);
        return product;
    }

    // Replaces count + 1 values by one. With 0.8, 0.5, 0.5 from deep to top and a count of 2,
    // Bottom gives 0.8 * (1 - 0.25) = 0.6, while Top gives 0.5 * (1 - 0.4) = 0.3. A count of 0 has
    // product 1 and gives 0.
    bool Suppress(RuleStack& stack, int count) const
    {
        // The sign test is needed because a count of -1 would ask for Has(0), which succeeds.
        if (count < 0 || !stack.Has(count + 1))
            return false;
        if (m_Dialect == RuleDialect::Bottom)
        {
            const float scaled = stack.FromTop(count) * (1.0f - Product(stack, 0, count));
            stack.Replace(count + 1, scaled);
        }
        else
        {
            const float scaled = stack.FromTop(0) * (1.0f - Product(stack, 1, count));
            stack.Replace(count + 1, scaled);
        }
        return true;
    }

    // Five values, deep to top: the points r1 to r4 and a controller number.
    bool Window(RuleStack& stack, int multiplier) const
    {
        int controller = 0;
        float v = 0.0f, scale = 0.0f;
        if (!stack.Has(5) || !ControllerNumber(stack.FromTop(0), &controller) || !ControllerValue(controller, &v) ||
            !ControllerValue(multiplier, &scale))
            return false;
        const float r1 = stack.FromTop(4), r2 = stack.FromTop(3), r3 = stack.FromTop(2), r4 = stack.FromTop(1);
        float t = 0.0f;
        // Values on the outer points already count as outside. With points 0, 10, 20 and 30, a
        // value of 5 gives 0.5, 15 gives 1, 25 gives 0.5 and 30 gives 0.
        if (v <= r1 || v >= r4)
            t = 0.0f;
        else if (v < r2)
            t = r1 == r2 ? (v >= r2 ? 1.0f : 0.0f) : Clamp01((v - r1) / (r2 - r1));
        else if (v <= r3)
            t = 1.0f;
        else
            t = r3 == r4 ? (v >= r4 ? 0.0f : 1.0f) : 1.0f - Clamp01((v - r3) / (r4 - r3));
        stack.Replace(5, t * scale);
        return true;
    }

    // Three values, deep to top: an optional controller d (negative for
    // none), an unused value and a controller c. Falling weights the pair by
    // 1 - ramp(k), rising by ramp(k); d fades the falling pair out above its
    // midpoint and the rising pair in below it.
    bool Pair(RuleStack& stack, int k, bool falling) const
    {
        if (!stack.Has(3))
            return false;
        int c = 0, d = 0;
        float rampK = 0.0f, w = 0.0f;
        if (!ControllerNumber(stack.FromTop(0), &c) || !Ramp(k, true, &rampK) || !Ramp(c, true, &w))
            return false;
        // The two weights add up to 1 for the same k: a ramp of 0.25 weights the falling pair by
        // 0.75 and the rising pair by 0.25.
        const float o = falling ? 1.0f - rampK : rampK;
        float result = o * w;
        // Zero is a valid controller number, so the test must let it through; a value such as -1
        // skips the fade.
        if (stack.FromTop(2) >= 0.0f)
        {
            float g = 0.0f;
            if (!ControllerNumber(stack.FromTop(2), &d) || !Ramp(d, false, &g))
                return false;
            if (falling)
            {
                // A ramp of 0.75 halves the falling result, and one of 0.5 or less leaves it
                // alone.
                if (g > 1.0f)
                    result = 0.0f;
                else if (g > 0.5f)
                    result *= 2.0f - 2.0f * g;
            }
            else
            {
                // The mirror of the falling case: 0.25 halves the result, and 0.5 or more leaves
                // it alone.
                if (g < 0.0f)
                    result = 0.0f;
                else if (g < 0.5f)
                    result *= 2.0f * g;
            }
        }
        stack.Replace(3, result);
        return true;
    }

    // Returning false abandons the whole program. m_Index serves as a controller number, an output
    // number or a count of values, depending on the opcode.
    bool Step(const StudioRuleOperation& op, RuleStack& stack) const
    {
        float value = 0.0f;
        switch (op.m_Opcode)
        {
        case RULE_OP_CONST:
            return stack.Push(op.m_Value);
        case RULE_OP_CONTROLLER:
            return ControllerValue(op.m_Index, &value) && stack.Push(value);
        // Reads the output as it stands now: the result of an earlier program, or 0 if none has
        // written it yet.
        case RULE_OP_OUTPUT:
            if (op.m_Index < 0 || op.m_Index >= m_Header.m_RuleOutputCount)
                return false;
            return stack.Push(m_pOutputs[op.m_Index]);
        case RULE_OP_ADD:
        case RULE_OP_SUB:
        case RULE_OP_MUL:
        case RULE_OP_DIV:
        case RULE_OP_MAX:
        case RULE_OP_MIN:
            return Binary(stack, op.m_Opcode);
        case RULE_OP_NEGATE:
            if (!stack.Has(1))
                return false;
            stack.Replace(1, -stack.FromTop(0));
            return true;
        case RULE_OP_INVERTED_OFFSET:
            if (!ControllerValue(op.m_Index, &value))
                return false;
            // The result equals the negated value limited to 0 to 1: -0.3 gives 0.3, 0.4 gives 0
            // and -2 gives 1.
            value += 1.0f;
            return stack.Push(value < 0.0f ? 1.0f : (value > 1.0f ? 0.0f : 1.0f - value));
        case RULE_OP_CLAMPED:
            return ControllerValue(op.m_Index, &value) && stack.Push(Clamp01(value));
        case RULE_OP_WINDOW:
            return Window(stack, op.m_Index);
        case RULE_OP_PRODUCT:
            if (!stack.Has(op.m_Index))
                return false;
            value = Product(stack, 0, op.m_Index);
            // Drop and Push are used instead of Replace because a count of 0 removes nothing and
            // pushes 1, which needs the test for a full stack.
            stack.Drop(op.m_Index);
            return stack.Push(value);
        case RULE_OP_SUPPRESS:
            return Suppress(stack, op.m_Index);
        case RULE_OP_FALLING_PAIR:
            return Pair(stack, op.m_Index, true);
        case RULE_OP_RISING_PAIR:
            return Pair(stack, op.m_Index, false);
        // An opcode without a case leaves the stack alone and the program carries on.
        default:
            return true;
        }
    }

    StudioModelHeader& m_Header;
    const float* m_pInputs;
    const float* m_pOutputs;
    RuleDialect m_Dialect;
};

// The caller provides MAX_CONTROLLER_INPUTS inputs and m_RuleOutputCount outputs. A null header
// leaves the outputs untouched.
void EvaluateRules(StudioModelHeader* header, const float* inputs, float* outputs, RuleDialect dialect)
{
    if (!header)
        return;
    // Cleared before the first program runs, since programs may read outputs that no program has
    // written yet.
    for (int i = 0; i < header->m_RuleOutputCount; ++i)
        outputs[i] = 0.0f;
    RuleRunner runner(*header, inputs, outputs, dialect);
    // The order of the table matters. When two programs name the same output, the later result
    // replaces the earlier one, and programs in between see the earlier one.
    for (int i = 0; i < header->m_RuleProgramCount; ++i)
    {
        const StudioRuleProgram* rule = header->RuleProgram(i);
        if (!rule || rule->m_Output < 0 || rule->m_Output >= header->m_RuleOutputCount)
            continue;
        outputs[rule->m_Output] = runner.Run(*rule);
    }
}

}  // namespace

// The header is used for the warning text alone and may be null.
bool IsControllerInputSlot(const StudioModelHeader* header, int slot)
{
    // Shared by all models, so one bad controller anywhere uses up the single warning.
    static std::atomic<bool> warned{false};
    if (slot >= 0 && slot < MAX_CONTROLLER_INPUTS)
        return true;
    // exchange returns the old value, so just one of several threads arriving together prints.
    if (!warned.exchange(true))
        Warning("Model %s: a controller reads input slot %d, outside the %d controller values; it is ignored\n",
                header ? header->DisplayName() : "<<null>>", slot, MAX_CONTROLLER_INPUTS);
    return false;
}

// Takes the result from the bottom of the stack. The two entry points can disagree on the same
// program when it uses suppress or leaves more than one value.
void CStudioHdr::EvaluateRulePrograms(const float* inputs, float* outputs) const
{
    EvaluateRules(m_pStudioHdr, inputs, outputs, RuleDialect::Bottom);
}

void CStudioHdr::EvaluateRuleProgramsAlt(const float* inputs, float* outputs) const
{
    EvaluateRules(m_pStudioHdr, inputs, outputs, RuleDialect::Top);
}
