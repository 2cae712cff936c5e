// Controller rule programs run by both evaluators over one table of programs,
// with the places where the two differ.
#include <gtest/gtest.h>

#include <math.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "standin/game/headlessgame.h"
#include "studio/studio.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/studiomodelbuilder.h"

namespace studiotest {
namespace {

RuleOp Const(float value)
{
    return RuleOp::Float(RULE_OP_CONST, value);
}

RuleOp Op(int opcode, int operand = 0)
{
    return RuleOp::Int(opcode, operand);
}

// Controller i reads input i over 0..1, except controller 3 (equal bounds at 1).
StudioModelBuilder ControllerModel()
{
    StudioModelBuilder builder("faces");
    for (int i = 0; i < 8; ++i)
        builder.Controller(i, i == 3 ? 1.0f : 0.0f, 1.0f);
    return builder;
}

struct RuleCase
{
    const char* what;
    std::vector<RuleOp> ops;
    std::vector<std::pair<int, float>> inputs;  // changes to the default inputs
    float expected;                             // EvaluateRulePrograms
    float expectedAlt;                          // EvaluateRuleProgramsAlt
};

class RuleProgramTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        m_Game.Bind();
    }
    void TearDown() override
    {
        m_Game.Unbind();
        RuntimeTest::TearDown();
    }

    // Runs one evaluator on a model of the given rules; outputs start poisoned,
    // with one guard value behind them.
    static std::vector<float> Evaluate(std::unique_ptr<StudioModelData> model, const std::vector<float>& inputs,
                                       bool alt)
    {
        CStudioHdr hdr(model->Header(), nullptr);
        std::vector<float> outputs(size_t(model->Header()->m_RuleOutputCount) + 1, 99.0f);
        if (alt)
            hdr.EvaluateRuleProgramsAlt(inputs.data(), outputs.data());
        else
            hdr.EvaluateRulePrograms(inputs.data(), outputs.data());
        EXPECT_EQ(outputs.back(), 99.0f) << "written past the outputs";
        outputs.pop_back();
        return outputs;
    }

    standin::HeadlessGame m_Game;
};

TEST_F(RuleProgramTest, ProgramsGiveTheSameOrTheirOwnResultInBothEvaluators)
{
    const RuleCase cases[] = {
        {"difference", {Const(0.5f), Const(0.25f), Op(RULE_OP_SUB)}, {}, 0.25f, 0.25f},
        {"division by nothing", {Const(1.0f), Const(0.0f), Op(RULE_OP_DIV)}, {}, 0.0f, 0.0f},
        {"division", {Const(6.0f), Const(3.0f), Op(RULE_OP_DIV)}, {}, 2.0f, 2.0f},
        {"sum, product, negation",
         {Const(2.0f), Const(3.0f), Op(RULE_OP_ADD), Const(4.0f), Op(RULE_OP_MUL), Op(RULE_OP_NEGATE)},
         {},
         -20.0f,
         -20.0f},
        {"larger and smaller",
         {Const(2.0f), Const(5.0f), Op(RULE_OP_MAX), Const(3.0f), Op(RULE_OP_MIN)},
         {},
         3.0f,
         3.0f},
        {"controller value", {Op(RULE_OP_CONTROLLER, 2)}, {{2, 0.75f}}, 0.75f, 0.75f},
        {"clamped above", {Op(RULE_OP_CLAMPED, 2)}, {{2, 1.7f}}, 1.0f, 1.0f},
        {"clamped below", {Op(RULE_OP_CLAMPED, 2)}, {{2, -0.3f}}, 0.0f, 0.0f},
        {"inverted offset inside", {Op(RULE_OP_INVERTED_OFFSET, 2)}, {{2, -0.25f}}, 0.25f, 0.25f},
        {"inverted offset above", {Op(RULE_OP_INVERTED_OFFSET, 2)}, {{2, 0.5f}}, 0.0f, 0.0f},
        {"inverted offset below", {Op(RULE_OP_INVERTED_OFFSET, 2)}, {{2, -1.5f}}, 1.0f, 1.0f},
        {"window rising", {Const(0), Const(1), Const(2), Const(3), Const(5), Op(RULE_OP_WINDOW, 4)},
         {{5, 0.5f}, {4, 0.5f}}, 0.25f, 0.25f},
        {"window top", {Const(0), Const(1), Const(2), Const(3), Const(5), Op(RULE_OP_WINDOW, 4)},
         {{5, 1.5f}, {4, 0.5f}}, 0.5f, 0.5f},
        {"window falling", {Const(0), Const(1), Const(2), Const(3), Const(5), Op(RULE_OP_WINDOW, 4)},
         {{5, 2.5f}, {4, 0.5f}}, 0.25f, 0.25f},
        {"window end", {Const(0), Const(1), Const(2), Const(3), Const(5), Op(RULE_OP_WINDOW, 4)},
         {{5, 3.0f}, {4, 0.5f}}, 0.0f, 0.0f},
        {"product of three", {Const(2), Const(3), Const(4), Op(RULE_OP_PRODUCT, 3)}, {}, 24.0f, 24.0f},
        // 1 - ramp(k) = 0.75, ramp(c) = 0.5; d fades above its midpoint.
        {"falling pair alone", {Const(-1), Const(9), Const(0), Op(RULE_OP_FALLING_PAIR, 1)}, {}, 0.375f, 0.375f},
        {"falling pair low d", {Const(6), Const(9), Const(0), Op(RULE_OP_FALLING_PAIR, 1)}, {{6, 0.3f}}, 0.375f,
         0.375f},
        {"falling pair high d", {Const(6), Const(9), Const(0), Op(RULE_OP_FALLING_PAIR, 1)}, {{6, 0.75f}}, 0.1875f,
         0.1875f},
        {"falling pair beyond d", {Const(6), Const(9), Const(0), Op(RULE_OP_FALLING_PAIR, 1)}, {{6, 1.5f}}, 0.0f,
         0.0f},
        // ramp(k) = 0.25, ramp(c) = 0.5; d fades in below its midpoint.
        {"rising pair alone", {Const(-1), Const(9), Const(0), Op(RULE_OP_RISING_PAIR, 1)}, {}, 0.125f, 0.125f},
        {"rising pair low d", {Const(6), Const(9), Const(0), Op(RULE_OP_RISING_PAIR, 1)}, {{6, 0.25f}}, 0.0625f,
         0.0625f},
        {"rising pair negative d", {Const(6), Const(9), Const(0), Op(RULE_OP_RISING_PAIR, 1)}, {{6, -0.5f}}, 0.0f,
         0.0f},
        {"rising pair high d", {Const(6), Const(9), Const(0), Op(RULE_OP_RISING_PAIR, 1)}, {{6, 0.75f}}, 0.125f,
         0.125f},
        {"rising pair step d below", {Const(3), Const(9), Const(0), Op(RULE_OP_RISING_PAIR, 1)}, {{3, 0.5f}}, 0.0f,
         0.0f},
        {"rising pair step d at", {Const(3), Const(9), Const(0), Op(RULE_OP_RISING_PAIR, 1)}, {{3, 1.0f}}, 0.125f,
         0.125f},
        {"opcodes without effect", {Const(0.5f), Op(0), Op(9), Op(12), Op(99)}, {}, 0.5f, 0.5f},
        // Where the evaluators differ.
        {"suppress", {Const(0.8f), Const(0.5f), Op(RULE_OP_SUPPRESS, 1)}, {}, 0.4f, 0.1f},
        {"two values left", {Const(2), Const(3)}, {}, 2.0f, 3.0f},
        {"no operations", {}, {}, 0.0f, 0.0f},
        // Broken programs give 0.
        {"underflow", {Const(2), Op(RULE_OP_ADD)}, {}, 0.0f, 0.0f},
        {"window short of values", {Const(0), Const(1), Const(5), Op(RULE_OP_WINDOW, 4)}, {}, 0.0f, 0.0f},
        {"product of more than there is", {Const(2), Op(RULE_OP_PRODUCT, 2)}, {}, 0.0f, 0.0f},
        {"suppress of more than there is", {Const(2), Op(RULE_OP_SUPPRESS, 1)}, {}, 0.0f, 0.0f},
        {"controller outside", {Op(RULE_OP_CONTROLLER, 8)}, {}, 0.0f, 0.0f},
        {"negative controller", {Op(RULE_OP_CLAMPED, -1)}, {}, 0.0f, 0.0f},
        {"window controller outside", {Const(0), Const(1), Const(2), Const(3), Const(50), Op(RULE_OP_WINDOW, 4)},
         {}, 0.0f, 0.0f},
        {"pair controller not a number", {Const(-1), Const(0), Const(NAN), Op(RULE_OP_RISING_PAIR, 1)}, {}, 0.0f,
         0.0f},
        {"output outside", {Op(RULE_OP_OUTPUT, 2)}, {}, 0.0f, 0.0f},
    };
    for (const RuleCase& c : cases)
    {
        std::vector<float> inputs = {0.5f, 0.25f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
        for (const auto& change : c.inputs)
            inputs[size_t(change.first)] = change.second;
        for (bool alt : {false, true})
        {
            const std::vector<float> outputs =
                Evaluate(ControllerModel().RuleOutputs(2).Rule(0, c.ops).Build(), inputs, alt);
            const float expected = alt ? c.expectedAlt : c.expected;
            EXPECT_NEAR(outputs[0], expected, 1e-6f) << c.what << (alt ? " (alt)" : "");
            EXPECT_EQ(outputs[1], 0.0f) << c.what << (alt ? " (alt)" : "");
        }
    }
}

// The caller's array holds MAX_CONTROLLER_INPUTS values; controllers 1 and 2
// name slots past either end of it.
TEST_F(RuleProgramTest, AControllerWhoseSlotLiesOutsideTheCallersValuesGivesZeroWithOneLine)
{
    const std::vector<float> inputs(MAX_CONTROLLER_INPUTS, 0.5f);
    const struct
    {
        const char* what;
        std::vector<RuleOp> ops;
        float expected;
    } cases[] = {
        {"inside", {Op(RULE_OP_CONTROLLER, 0)}, 0.5f},
        {"one past the end", {Op(RULE_OP_CONTROLLER, 1)}, 0.0f},
        {"before the start", {Op(RULE_OP_CLAMPED, 2)}, 0.0f},
        {"inverted offset", {Op(RULE_OP_INVERTED_OFFSET, 1)}, 0.0f},
        {"window multiplier", {Const(0), Const(1), Const(2), Const(3), Const(0), Op(RULE_OP_WINDOW, 1)}, 0.0f},
        {"pair ramp", {Const(-1), Const(9), Const(0), Op(RULE_OP_RISING_PAIR, 2)}, 0.0f},
    };
    for (const auto& c : cases)
    {
        for (bool alt : {false, true})
        {
            StudioModelBuilder builder("faces");
            builder.Controller(0, 0.0f, 1.0f).Controller(MAX_CONTROLLER_INPUTS, 0.0f, 1.0f).Controller(-1, 0.0f, 1.0f);
            const std::vector<float> outputs = Evaluate(builder.RuleOutputs(1).Rule(0, c.ops).Build(), inputs, alt);
            EXPECT_EQ(outputs[0], c.expected) << c.what << (alt ? " (alt)" : "");
        }
    }
    EXPECT_EQ(LogCountContaining("outside the 96 controller values; it is ignored"), 1u);
}

TEST_F(RuleProgramTest, StackOverflowEndsTheRuleWithZero)
{
    std::vector<RuleOp> deep(33, Const(1.0f));
    std::vector<RuleOp> full(32, Const(1.0f));
    full.push_back(Op(RULE_OP_PRODUCT, 32));
    const std::vector<float> inputs(8, 0.0f);
    for (bool alt : {false, true})
    {
        EXPECT_EQ(Evaluate(ControllerModel().RuleOutputs(1).Rule(0, deep).Build(), inputs, alt)[0], 0.0f);
        // Thirty-two values fit.
        EXPECT_EQ(Evaluate(ControllerModel().RuleOutputs(1).Rule(0, full).Build(), inputs, alt)[0], 1.0f);
    }
}

TEST_F(RuleProgramTest, LaterRulesReadEarlierOutputs)
{
    const std::vector<float> inputs = {0.5f, 0.25f, 0, 0, 0, 0, 0, 0};
    for (bool alt : {false, true})
    {
        const std::vector<float> outputs = Evaluate(ControllerModel()
                                                        .RuleOutputs(3)
                                                        .Rule(2, {Op(RULE_OP_CONTROLLER, 0)})
                                                        .Rule(0, {Op(RULE_OP_OUTPUT, 2), Const(3), Op(RULE_OP_MUL)})
                                                        .Rule(7, {Const(5)})
                                                        .Rule(-1, {Const(5)})
                                                        .Build(),
                                                    inputs, alt);
        EXPECT_EQ(outputs, (std::vector<float>{1.5f, 0.0f, 0.5f})) << (alt ? "alt" : "");
    }
}

}  // namespace
}  // namespace studiotest
