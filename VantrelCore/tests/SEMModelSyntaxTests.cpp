/*
 * Tests the model-syntax parser: which strings read as operators, which terms a text yields
 * against lavaan reference rows, the latent and all-name lists built from each text, the exact
 * message of the first problem found, and behaviour on very large or degenerate input. Reference
 * rows are grouped by their text index and compared, in order, with the terms the parser returns.
 * Failures go through parseError, which turns a thrown SEMSyntaxError into its message, so one
 * string comparison checks both the wording and that parsing failed at all.
 */
#include "VantrelCore/multivariate/SEMModelSyntax.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace sem_model_syntax_tests {
using namespace vantrel;

namespace {

// One expected term: text is an index into kParseTexts, and all rows with the same index, in table
// order, are that text's expected terms.
struct ParseReference {
    int text;
    const char* lhs;
    const char* op;
    const char* rhs;
    double fixed; // NaN: no multiplier
};

#include "data/multivariate/sem_parse_reference.inc"

using Op = SEMSyntaxOperator;

// Builds an expected term by aggregate initialisation in the order lhs, op, rhs, fixed; leaving
// fixed empty means no numeric multiplier, which is also what a label gives.
SEMSyntaxTerm term(std::string lhs, Op op, std::string rhs, std::optional<double> fixed = std::nullopt) {
    return {std::move(lhs), op, std::move(rhs), fixed};
}

// Returns "(parsed)" when parse does not throw, so a text that should fail shows up as a message
// mismatch; an exception of any other type is not caught and fails the test.
std::string parseError(const std::string& text) {
    try {
        SEMModelSpecParser::parse(text);
    } catch (const SEMSyntaxError& error) {
        return error.message();
    }
    return "(parsed)";
}

} // namespace

TEST(SEMModelSyntax, OperatorsReadExactlyTheirThreeRawValues) {
    EXPECT_EQ(fromRawValue<SEMSyntaxOperator>("=~"), Op::measurement);
    EXPECT_EQ(fromRawValue<SEMSyntaxOperator>("~"), Op::regression);
    EXPECT_EQ(fromRawValue<SEMSyntaxOperator>("~~"), Op::covariance);
    // Each near miss must be rejected: empty, a lone "=", a trailing space, another operator, and
    // a valid operator with one character added.
    for (const char* other : {"", "=", "~ ", "<~", "=~~"}) EXPECT_FALSE(fromRawValue<SEMSyntaxOperator>(other)) << other;
}

// The subset both languages share: lavParseModelString gives the same terms.
TEST(SEMModelSyntax, TermsEqualLavaansOnTheCommonSubset) {
    // For each reference text, collects the rows carrying its index; the ASSERT stops the test
    // rather than dereferencing an empty optional when a row's operator is not one of the three.
    for (int index = 0; index < static_cast<int>(std::size(kParseTexts)); ++index) {
        SCOPED_TRACE(kParseTexts[index]);
        std::vector<SEMSyntaxTerm> expected;
        for (const ParseReference& ref : kParseReferences) {
            if (ref.text != index) continue;
            const auto op = fromRawValue<SEMSyntaxOperator>(ref.op);
            ASSERT_TRUE(op.has_value());
            // A NaN in fixed maps to no multiplier; any other value becomes the fixed multiplier.
            expected.push_back(term(ref.lhs, *op, ref.rhs,
                                    std::isnan(ref.fixed) ? std::nullopt : std::optional<double>(ref.fixed)));
        }
        // Comparing whole vectors means the parser must also emit terms in written order,
        // including repeats.
        EXPECT_EQ(SEMModelSpecParser::parse(kParseTexts[index]).terms, expected);
    }
}

TEST(SEMModelSyntax, ParsesStatementsIntoTermsAndNames) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<SEMSyntaxTerm> terms;
        std::vector<std::string> latent;
        std::vector<std::string> all;
    };
    // The name lists hold each name once, in first appearance, left side before right; latent
    // holds only left sides of =~. A label such as b1 sets no fixed value, and a repeated term
    // stays repeated in terms but not in the names. In the last case inf, nan, 0x10, 1e999 and a
    // bare * are labels, while 1e-400 is decimal and underflows to a fixed 0.0. A decomposed name
    // matches the composed one, and the first spelling is kept.
    const std::vector<Case> cases = {
        {"one factor", "f =~ x1 + x2 + x3",
         {term("f", Op::measurement, "x1"), term("f", Op::measurement, "x2"), term("f", Op::measurement, "x3")},
         {"f"},
         {"f", "x1", "x2", "x3"}},
        {"multipliers and a label", "f =~ 1*x1 + 0.7 * x2\ny ~ b1 * x",
         {term("f", Op::measurement, "x1", 1.0), term("f", Op::measurement, "x2", 0.7), term("y", Op::regression, "x")},
         {"f"},
         {"f", "x1", "x2", "y", "x"}},
        {"variance and covariances", "x1 ~~ x1\nx1 ~~ x2 + x3",
         {term("x1", Op::covariance, "x1"), term("x1", Op::covariance, "x2"), term("x1", Op::covariance, "x3")},
         {},
         {"x1", "x2", "x3"}},
        {"a term written twice stays twice", "y ~ x1 + x1",
         {term("y", Op::regression, "x1"), term("y", Op::regression, "x1")},
         {},
         {"y", "x1"}},
        {"two statements on a line, then a comment", "f =~ x1; g =~ x2 # both factors",
         {term("f", Op::measurement, "x1"), term("g", Op::measurement, "x2")},
         {"f", "g"},
         {"f", "x1", "g", "x2"}},
        {"a semicolon after a comment still starts a statement", "f =~ x1 # first; g =~ x2",
         {term("f", Op::measurement, "x1"), term("g", Op::measurement, "x2")},
         {"f", "g"},
         {"f", "x1", "g", "x2"}},
        {"comment lines, blank lines and empty statements", "# model\n\n  ;; f =~ x1 ;\n\t# end",
         {term("f", Op::measurement, "x1")},
         {"f"},
         {"f", "x1"}},
        {"quoted names keep spaces, semicolons, hashes, plus and tilde",
         "`my factor` =~ `item; one` + `item #2` + `a~b` + `p+q*r` + `x1`\nx1 ~~ `my factor`",
         {term("my factor", Op::measurement, "item; one"), term("my factor", Op::measurement, "item #2"),
          term("my factor", Op::measurement, "a~b"), term("my factor", Op::measurement, "p+q*r"),
          term("my factor", Op::measurement, "x1"), term("x1", Op::covariance, "my factor")},
         {"my factor"},
         {"my factor", "item; one", "item #2", "a~b", "p+q*r", "x1"}},
        {"a quoted name after a multiplier", "f =~ 0.5*`two words`",
         {term("f", Op::measurement, "two words", 0.5)},
         {"f"},
         {"f", "two words"}},
        {"every line break", "f =~ x1\r\ng =~ x2\rh =~ x3\u2028i =~ x4\u2029j =~ x5\u0085k =~ x6\x0Bl =~ x7\x0Cm =~ x8",
         {term("f", Op::measurement, "x1"), term("g", Op::measurement, "x2"), term("h", Op::measurement, "x3"),
          term("i", Op::measurement, "x4"), term("j", Op::measurement, "x5"), term("k", Op::measurement, "x6"),
          term("l", Op::measurement, "x7"), term("m", Op::measurement, "x8")},
         {"f", "g", "h", "i", "j", "k", "l", "m"},
         {"f", "x1", "g", "x2", "h", "x3", "i", "x4", "j", "x5", "k", "x6", "l", "x7", "m", "x8"}},
        {"a decomposed name equals the composed one", "caf\u00E9 =~ x1\ncafe\u0301 ~~ cafe\u0301",
         {term("caf\u00E9", Op::measurement, "x1"), term("caf\u00E9", Op::covariance, "caf\u00E9")},
         {"caf\u00E9"},
         {"caf\u00E9", "x1"}},
        {"names in any script, underscores and dots", "\u56E0\u5B50 =~ _a + item.3 + \u0437\u043D\u0430\u043A2 + x\u0663",
         {term("\u56E0\u5B50", Op::measurement, "_a"), term("\u56E0\u5B50", Op::measurement, "item.3"),
          term("\u56E0\u5B50", Op::measurement, "\u0437\u043D\u0430\u043A2"),
          term("\u56E0\u5B50", Op::measurement, "x\u0663")},
         {"\u56E0\u5B50"},
         {"\u56E0\u5B50", "_a", "item.3", "\u0437\u043D\u0430\u043A2", "x\u0663"}},
        {"the first operator of =~, ~~, ~ decides; ~~ before ~", "y ~~ x\nz ~ w",
         {term("y", Op::covariance, "x"), term("z", Op::regression, "w")},
         {},
         {"y", "x", "z", "w"}},
        {"decimal multipliers only: inf, nan, hexadecimal and overflow are labels",
         "f =~ -0.5*a + 2.5e-1*b + .5*c + 5.*d + 1E2*e + inf*g + nan*h + 0x10*i + 1e999*j + *k + 1e-400*l",
         {term("f", Op::measurement, "a", -0.5), term("f", Op::measurement, "b", 0.25),
          term("f", Op::measurement, "c", 0.5), term("f", Op::measurement, "d", 5.0),
          term("f", Op::measurement, "e", 100.0), term("f", Op::measurement, "g"), term("f", Op::measurement, "h"),
          term("f", Op::measurement, "i"), term("f", Op::measurement, "j"), term("f", Op::measurement, "k"),
          term("f", Op::measurement, "l", 0.0)},
         {"f"},
         {"f", "a", "b", "c", "d", "e", "g", "h", "i", "j", "k", "l"}},
    };
    // Every case checks terms and both name lists; SCOPED_TRACE tags any failure with the case's
    // description.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SEMParsedSpec spec = SEMModelSpecParser::parse(c.text);
        EXPECT_EQ(spec.terms, c.terms);
        EXPECT_EQ(spec.latentVariables, c.latent);
        EXPECT_EQ(spec.allVariables, c.all);
    }
}

TEST(SEMModelSyntax, FailsWithTheSentenceOfTheFirstProblem) {
    struct Case {
        std::string text;
        std::string message;
    };
    // Messages quote the statement trimmed of surrounding spaces and any comment, as in "f =~" and
    // "g x2". Operators are tried as =~, then ~~, then ~, and the first occurrence splits the
    // statement, so "a ~ b ~~ c" splits at ~~ and leaves "a ~ b" as an invalid left name, while "y
    // ~ x ~ z" leaves "x ~ z" on the right. An unclosed backtick hides the operator after it; a
    // multiplier with nothing after it leaves an empty name.
    const std::vector<Case> cases = {
        {"f x1", "Line has no recognized operator (=~, ~, or ~~): \"f x1\""},
        {"f =~ x1\n  g x2   # no operator", "Line has no recognized operator (=~, ~, or ~~): \"g x2\""},
        {"`f =~ x1", "Line has no recognized operator (=~, ~, or ~~): \"`f =~ x1\""},
        {"=~ x1", "Empty left-hand side in: \"=~ x1\""},
        {"f =~ ", "Empty right-hand side in: \"f =~\""},
        {"=~", "Empty left-hand side in: \"=~\""},
        {"1f =~ x1", "Invalid left-hand side name \"1f\"."},
        {"a ~ b ~~ c", "Invalid left-hand side name \"a ~ b\"."},
        {"a ~~ b =~ c", "Invalid left-hand side name \"a ~~ b\"."},
        {"y ~ x ~ z", "Invalid right-hand side name \"x ~ z\"."},
        {"f =~ x1 +", "Empty term in right-hand side of: \"f =~ x1 +\""},
        {"f =~ x1 +  + x2", "Empty term in right-hand side of: \"f =~ x1 +  + x2\""},
        {"f =~ 2*3*x", "Invalid right-hand side name \"3*x\"."},
        {"f =~ x1 + 2*", "Invalid right-hand side name \"\"."},
        {"f =~ ``", "Invalid right-hand side name \"``\"."},
        {"f =~ my-var", "Invalid right-hand side name \"my-var\"."},
        {"f =~ two words", "Invalid right-hand side name \"two words\"."},
        {"f =~ .x", "Invalid right-hand side name \".x\"."},
        {"f =~ `a`b`", "Invalid right-hand side name \"`a`b`\"."},
        // A combining mark makes "#" and "+" other characters, so they lose their meaning.
        {"f =~ a #\u0301 b", "Invalid right-hand side name \"a #\u0301 b\"."},
        {"f =~ a +\u0301 b", "Invalid right-hand side name \"a +\u0301 b\"."},
        {"f =~ \u0301x", "Invalid right-hand side name \"\u0301x\"."},
        // Bytes that are not UTF-8 read as U+FFFD, which is no letter.
        {"f =~ x\xFF", "Invalid right-hand side name \"x\uFFFD\"."},
        {"", "Model is empty: no parsable terms found."},
        {"# only a comment\n\n ; ;\r\n", "Model is empty: no parsable terms found."},
    };
    // The text is streamed on failure because several cases share the same message.
    for (const Case& c : cases) EXPECT_EQ(parseError(c.text), c.message) << c.text;
}

TEST(SEMModelSyntax, LargeAndHostileTextsParseOrFailCleanly) {
    std::string manyStatements;
    // i % 50 cycles the factors f0 to f49 while every indicator x0 to x4999 is distinct, giving
    // 5,000 terms, 50 latent names and 50 + 5,000 = 5,050 names in all.
    for (int i = 0; i < 5000; ++i) manyStatements += "f" + std::to_string(i % 50) + " =~ x" + std::to_string(i) + ";";
    const SEMParsedSpec spec = SEMModelSpecParser::parse(manyStatements);
    EXPECT_EQ(spec.terms.size(), 5000u);
    EXPECT_EQ(spec.latentVariables.size(), 50u);
    EXPECT_EQ(spec.allVariables.size(), 5050u);

    // 1 << 20 is 1,048,576 tildes; with =~ absent, ~~ splits at the very start, so the left side
    // is empty.
    const std::string repeated(1 << 20, '~');
    // rfind with position 0 matches only at the start, a starts-with test that avoids writing out
    // the megabyte of text the message quotes.
    EXPECT_EQ(parseError(repeated).rfind("Empty left-hand side in: ", 0), 0u);
    // A name of backticks alone is refused and echoed whole, however long.
    EXPECT_EQ(parseError("f =~ " + std::string(1 << 20, '`')), "Invalid right-hand side name \"" +
                                                                   std::string(1 << 20, '`') + "\".");
    EXPECT_EQ(parseError("f =~ x" + std::string(100000, '+')).rfind("Empty term", 0), 0u);
}
}  // namespace sem_model_syntax_tests
