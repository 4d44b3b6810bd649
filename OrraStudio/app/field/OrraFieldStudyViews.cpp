#include "OrraStudio/app/field/OrraFieldStudyViews.hpp"

#include "OrraStudio/state/OrraStudioState.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/StudioDesign.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orra {

using namespace field;

namespace {

QString decimal(std::size_t value) { return qs(std::to_string(value)); }

QWidget* figure(const QString& value, const QString& label) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new KitLabel(value, kitFont(20, QFont::Bold), TextStyle::primary));
    column->addWidget(new KitLabel(label, kitFont(11), TextStyle::secondary));
    return box;
}

KitLabel* wrapped(const QString& text, int size, TextStyle style) {
    auto* label = new KitLabel(text, kitFont(size), style);
    label->setWordWrap(true);
    return label;
}

} // namespace

OrraFieldIntegrateView::OrraFieldIntegrateView(OrraStudioState& state, QWidget* parent) : FieldScreen(state, parent) {
    start();
}

std::string OrraFieldIntegrateView::shape() const {
    const OrraFieldWorkspace& w = state_.fieldWorkspaceStorage();
    return std::to_string(w.linkedJointRowCount()) + "\t" + std::to_string(w.cases.size()) + "\t" +
           std::to_string(w.prompts.size()) + "\t" + w.study.title;
}

void OrraFieldIntegrateView::build(QVBoxLayout* layout) {
    const OrraFieldWorkspace& w = state_.fieldWorkspaceStorage();
    const auto rows = static_cast<std::size_t>(w.linkedJointRowCount());
    auto* host = new QWidget;
    layout->addWidget(host);
    QVBoxLayout* column = makePage(host, qs(title(OrraFieldScreen::integrate)), 900, 24, 16);

    auto* merge = new QWidget;
    auto* mergeColumn = new QVBoxLayout(merge);
    mergeColumn->setContentsMargins(0, 0, 0, 0);
    mergeColumn->setSpacing(12);
    mergeColumn->addWidget(wrapped(QStringLiteral("The Zarav Adazer captured each score and explanation together, so Orra "
                                                  "Studio receives merge-ready joint display rows instead of reconstructed links."),
                                   13, TextStyle::secondary));
    auto* figures = new QHBoxLayout;
    figures->setSpacing(24);
    figures->addWidget(figure(decimal(rows), QStringLiteral("Rows · joint display")));
    figures->addWidget(figure(decimal(w.cases.size()), QStringLiteral("Cases · field")));
    figures->addWidget(figure(decimal(w.prompts.size()), QStringLiteral("Qual · questions")));
    figures->addStretch();
    mergeColumn->addLayout(figures);
    column->addWidget(new StudioCard(QStringLiteral("Pre-Built Merge"), countText(static_cast<std::int64_t>(rows), "row", "rows"), merge));

    auto* handoff = new QWidget;
    auto* handoffColumn = new QVBoxLayout(handoff);
    handoffColumn->setContentsMargins(0, 0, 0, 0);
    handoffColumn->setSpacing(6);
    handoffColumn->addWidget(new KitLabel(qs(w.study.title + " - Field Integration Starters"), kitFont(14, QFont::DemiBold),
                                          TextStyle::primary));
    handoffColumn->addWidget(new KitLabel(qs(vantrel::numtext::count(static_cast<std::int64_t>(w.cases.size()), "field case", "field cases") +
                                             ", " +
                                             vantrel::numtext::count(static_cast<std::int64_t>(rows),
                                                                     "linked quant/qual row", "linked quant/qual rows")),
                                          kitFont(12), TextStyle::secondary));
    column->addWidget(new StudioCard(QStringLiteral("Orra Studio Handoff"), QStringLiteral("READY"), handoff));
}

OrraFieldAnalyzeView::OrraFieldAnalyzeView(OrraStudioState& state, QWidget* parent) : QWidget(parent) {
    QVBoxLayout* column = makePage(this, qs(title(OrraFieldScreen::analyze)), 760, 24, 16);
    auto* content = new QWidget;
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(14);
    inner->addWidget(wrapped(QStringLiteral("The field study already lives inside Orra Desktop. Continue when you are ready "
                                            "to analyze its cases in the full Orra Studio workspace."),
                             14, TextStyle::secondary));
    auto* proceed = new StudioButton(QStringLiteral("Continue to analysis →"), ButtonStyle::borderedProminent, {},
                                     Color::orraStudioIndigo());
    connect(proceed, &QPushButton::clicked, this, [&state] { state.handoffFieldStudyToAnalysis(); });
    inner->addWidget(proceed, 0, Qt::AlignLeft);
    auto* note = new RoundedBox(Color::orraStudioIndigo().withAlpha(0.08), 8);
    auto* noteLayout = new QVBoxLayout(note);
    noteLayout->setContentsMargins(12, 12, 12, 12);
    // Says exactly what the hand-off puts into the dataset and what it leaves in the field study.
    noteLayout->addWidget(wrapped(QStringLiteral("The analysis dataset gets one row per case: its details, a column per "
                                                 "rating item named by the item, and a text column to code per open prompt "
                                                 "and per linked follow-up. Field notes, exemplar quotes, integration "
                                                 "summaries, consent, artifacts and recordings stay in this field study; "
                                                 "save a package to keep them."),
                                  12, TextStyle::secondary));
    inner->addWidget(note);
    column->addWidget(new StudioCard(QStringLiteral("Move this field study into Orra analysis"),
                                     QStringLiteral("Continue to analysis"), content));
}

} // namespace orra
