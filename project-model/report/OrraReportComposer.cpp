#include "project-model/report/OrraReportComposer.hpp"

#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <string_view>

namespace orra::OrraReportComposer {

namespace {

using vantrel::text::trimmedView;

constexpr std::string_view kEmDash = "\u2014";

// What the report carries of the user's texts (and of the labels and names in
// the data): no control characters, which a text file would pass on to the
// reader's terminal or editor. Direction controls belong to the text and stay.
// A name or label is one line; a quote, memo or narrative keeps its line
// breaks and tabs, and is otherwise byte-equal to what was typed or imported.
std::string oneLine(std::string_view text) {
    return vantrel::text::withoutControls(text, {.directionControls = true});
}
// A text of several lines as printed: cleaned, then trimmed.
std::string trimmedLines(std::string_view text) {
    return std::string(trimmedView(
        vantrel::text::withoutControls(text, {.lineBreaksAndTabs = true, .directionControls = true})));
}
// A user's text with more of its line after it (figures, names, a closing
// quotation mark): isolated, so its direction controls and right-to-left
// letters cannot reorder what follows.
std::string inLine(std::string_view text) { return vantrel::text::isolated(oneLine(text)); }

// Lines are collected into one text, each followed by a line feed; the final
// trimming removes the feed after the last line.
class Lines {
public:
    Lines() { text_.reserve(4096); }

    void add(std::string_view line) {
        text_.append(line);
        text_.push_back('\n');
    }
    template <typename... Parts> void add(std::string_view first, const Parts&... rest) {
        text_.append(first);
        (text_.append(std::string_view(rest)), ...);
        text_.push_back('\n');
    }
    void blank() { text_.push_back('\n'); }

    std::string finish() const {
        std::string result(trimmedView(text_));
        result.push_back('\n');
        return result;
    }

private:
    std::string text_;
};

// A joint-display statistic: none by magnitude 100 or more, one decimal from
// 10, two below; C's fixed-point text of the signed value; an em dash for a
// missing or non-finite value.
std::string apaNumber(const std::optional<double>& value) {
    if (!value || !std::isfinite(*value)) return std::string(kEmDash);
    const double magnitude = std::fabs(*value);
    const int decimals = magnitude >= 100 ? 0 : magnitude >= 10 ? 1 : 2;
    return vantrel::numtext::fixed(*value, decimals);
}

void appendEvidence(Lines& lines, std::string_view label, std::string_view text) {
    const std::string trimmed = trimmedLines(text);
    if (trimmed.empty()) return;
    lines.add("    ", label, ": ", trimmed);
}

void methods(Lines& lines, const OrraReportComposerInput& input) {
    lines.add("METHOD");
    if (input.designLabel) lines.add("Study design: ", *input.designLabel, ".");
    lines.add("The analytic dataset included ", vantrel::numtext::count(input.rowCount, "case", "cases"), " and ",
              vantrel::numtext::count(input.variableCount, "variable", "variables"), ".");
    lines.add("Quantitative analyses used VantrelCore; qualitative coding was completed manually with human "
              "decisions primary.");
    lines.blank();
}

void quantitative(Lines& lines, const OrraReportQuantSnapshot& snapshot) {
    lines.add("QUANTITATIVE RESULTS");
    if (!snapshot.descriptiveLines.empty()) {
        lines.add("Descriptive statistics:");
        for (const std::string& line : snapshot.descriptiveLines) lines.add("  ", oneLine(line));
    }
    if (snapshot.reliabilityLine) lines.add(oneLine(*snapshot.reliabilityLine));
    if (!snapshot.groupComparisonLines.empty()) {
        lines.add("Group comparisons:");
        for (const std::string& line : snapshot.groupComparisonLines) lines.add("  ", oneLine(line));
    }
    if (snapshot.descriptiveLines.empty() && !snapshot.reliabilityLine && snapshot.groupComparisonLines.empty())
        lines.add("No quantitative results were configured for export.");
    lines.blank();
}

void qualitative(Lines& lines, const OrraQualWorkspace& workspace) {
    lines.add("QUALITATIVE FINDINGS");
    // The first code with each id names it.
    std::map<vantrel::UUID, const std::string*> codeNames;
    if (!workspace.themes.empty())
        for (const OrraQualCode& code : workspace.codes) codeNames.emplace(code.id, &code.name);
    for (const OrraQualTheme& theme : workspace.themes) {
        std::string names;
        bool found = false;
        for (const vantrel::UUID& codeID : theme.codeIDs) {
            const auto code = codeNames.find(codeID);
            if (code == codeNames.end()) continue;
            if (found) names.append(", ");
            names.append(inLine(*code->second));
            found = true;
        }
        const std::string_view codes = found ? std::string_view(names) : std::string_view("no linked codes");
        lines.add(inLine(theme.name), " (codes: ", codes, ").");
        const std::string memo = trimmedLines(theme.memo);
        if (!memo.empty()) lines.add("  ", memo);
    }
    if (workspace.themes.empty()) lines.add("No themes were defined in the qual workspace.");
    lines.blank();
}

void quotes(Lines& lines, const OrraQualWorkspace& workspace, std::int64_t maxQuotes) {
    lines.add("ILLUSTRATIVE QUOTES");
    const std::size_t taken =
        maxQuotes <= 0 ? 0 : std::min(workspace.quotes.size(), static_cast<std::size_t>(static_cast<std::uint64_t>(maxQuotes)));
    if (taken == 0) lines.add("No quotes were saved in the excerpt bank.");
    for (std::size_t i = 0; i < taken; ++i) {
        const OrraQualQuote& quote = workspace.quotes[i];
        const std::string text = vantrel::text::isolated(trimmedLines(quote.text));
        // A blank quote is left out with its memo but still counts.
        if (text.empty()) continue;
        lines.add("\"", text, "\"");
        const std::string memo = trimmedLines(quote.memo);
        if (!memo.empty()) lines.add("  Note: ", memo);
    }
    lines.blank();
}

void integration(Lines& lines, const OrraIntegrationWorkspace& workspace) {
    lines.add("INTEGRATION");
    const std::string narrative = trimmedLines(workspace.integrationNarrative);
    lines.add(narrative.empty() ? std::string_view("Integration narrative not yet drafted.") : narrative);
    lines.blank();
    if (!workspace.jointDisplays.empty()) {
        lines.add("Joint displays:");
        for (const OrraJointDisplay& display : workspace.jointDisplays) {
            lines.add("  ", inLine(display.title), " (", inLine(display.groupVariableName), " \u00D7 ",
                      inLine(display.outcomeVariableName), ")");
            for (const OrraJointDisplayRow& row : display.rows) {
                // Values the figures leave out are named on their line, as the display names them.
                std::string leftOut;
                for (const std::string& sentence :
                     {vantrel::DescriptiveStatistics::infiniteValuesSentence(row.quantInfiniteN.value_or(0)),
                      row.notNumbers().sentence()})
                    if (!sentence.empty()) leftOut += (leftOut.empty() ? ". " : " ") + sentence;
                lines.add("    ", inLine(row.groupLabel), ": M = ", apaNumber(row.quantMean),
                          ", SD = ", apaNumber(row.quantSD), ", n = ", vantrel::numtext::integer(row.quantN), leftOut);
                const std::string rowNarrative = trimmedLines(row.narrative);
                if (!rowNarrative.empty()) lines.add("      ", rowNarrative);
            }
            const std::string summary = trimmedLines(display.summaryNarrative);
            if (!summary.empty()) lines.add("    Summary: ", summary);
        }
        lines.blank();
    }
    if (!workspace.convergenceNotes.empty()) {
        lines.add("Convergence notes:");
        for (const OrraConvergenceNote& note : workspace.convergenceNotes) {
            lines.add("  ", inLine(note.title), " [", label(note.convergenceType), "]");
            appendEvidence(lines, "Quant", note.quantEvidence);
            appendEvidence(lines, "Qual", note.qualEvidence);
            appendEvidence(lines, "Meta-inference", note.metaInference);
        }
        lines.blank();
    }
}

void rigor(Lines& lines, const OrraIntegrationWorkspace& workspace) {
    lines.add("RIGOR CHECKLIST");
    for (const OrraRigorChecklistItem& item : workspace.rigorItems) {
        lines.add(item.isComplete ? "  [Complete] " : "  [Incomplete] ", oneLine(item.label));
        const std::string notes = trimmedLines(item.notes);
        if (!notes.empty()) lines.add("    ", notes);
    }
    lines.blank();
}

} // namespace

std::string compose(const OrraReportComposerInput& input) {
    Lines lines;
    lines.add(oneLine(input.title));
    const std::string author = oneLine(input.authorLine);
    if (!trimmedView(author).empty()) lines.add(trimmedView(author));
    lines.blank();
    lines.add("Generated by Vantrel Orra Studio 6.0");
    lines.blank();
    const std::string introduction = trimmedLines(input.customIntroduction);
    if (!introduction.empty()) {
        lines.add(introduction);
        lines.blank();
    }

    const OrraReportWorkspace& settings = input.reportWorkspace;
    if (settings.isEnabled(OrraReportSection::methods)) methods(lines, input);
    if (settings.isEnabled(OrraReportSection::quantitative)) quantitative(lines, input.quantSnapshot);
    if (settings.isEnabled(OrraReportSection::qualitative)) qualitative(lines, input.qualWorkspace);
    if (settings.isEnabled(OrraReportSection::quotes)) quotes(lines, input.qualWorkspace, settings.maxQuotes);
    if (settings.isEnabled(OrraReportSection::integration)) integration(lines, input.integrationWorkspace);
    if (settings.isEnabled(OrraReportSection::rigor)) rigor(lines, input.integrationWorkspace);
    return lines.finish();
}

} // namespace orra::OrraReportComposer
