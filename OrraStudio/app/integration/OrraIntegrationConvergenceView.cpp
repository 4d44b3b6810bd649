#include "OrraStudio/app/integration/OrraIntegrationConvergenceView.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioComponents.hpp"

namespace orra {


namespace {

std::vector<std::pair<QString, QString>> typeItems() {
    std::vector<std::pair<QString, QString>> items;
    for (OrraConvergenceType type : vantrel::allCases<OrraConvergenceType>())
        items.emplace_back(qs(label(type)), qs(rawValue(type)));
    return items;
}

} // namespace

OrraIntegrationConvergenceView::OrraIntegrationConvergenceView(OrraStudioState& state, QWidget* parent)
    : StepRecordListScreen(
          state,
          new WorkspaceHeader(QStringLiteral("Integration"), QStringLiteral("Convergence"),
                              QStringLiteral("Document how quant and qual evidence converge, diverge, or expand each other.")),
          pipeline::StepListTexts{
              .addTitle = QStringLiteral("New convergence note"),
              .addTag = QStringLiteral("Meta-inference"),
              .addPlaceholder = QStringLiteral("Note title"),
              .addLabel = QStringLiteral("Add note"),
              .emptyTitle = QStringLiteral("No notes yet"),
              .emptyMessage = QStringLiteral(
                  "Link a theme to quant evidence (e.g. group comparison) and qual evidence (quotes, coding)."),
              .emptyTag = QStringLiteral("Start"),
          },
          &OrraIntegrationWorkspace::convergenceNotes, parent) {
    refresh();
}

void OrraIntegrationConvergenceView::addRecord(const std::string& text) { state_.addConvergenceNote(text); }

pipeline::StepRowCard* OrraIntegrationConvergenceView::makeRecordRow(const OrraConvergenceNote& record) {
    auto* row = new pipeline::StepRecordRow<OrraConvergenceNote>(state_, record, [](const OrraConvergenceNote& draft) {
        return std::pair{qs(draft.title), qs(label(draft.convergenceType))};
    });
    row->bindChoice(
        QStringLiteral("Convergence type"), typeItems(),
        [](const OrraConvergenceNote& draft) { return qs(rawValue(draft.convergenceType)); },
        [](OrraConvergenceNote& draft, const QString& value) {
            if (const auto type = vantrel::fromRawValue<OrraConvergenceType>(value.toStdString())) draft.convergenceType = *type;
        });
    row->bindLine([](const OrraConvergenceNote& draft) { return qs(detail(draft.convergenceType)); }, kitFont(12),
                  TextStyle::secondary);
    row->bindTheme(QStringLiteral("Linked theme"), QStringLiteral("None"), &OrraConvergenceNote::themeID);
    row->bindText(QStringLiteral("Quant evidence"), 2, 5, &OrraConvergenceNote::quantEvidence);
    row->bindText(QStringLiteral("Qual evidence"), 2, 5, &OrraConvergenceNote::qualEvidence);
    row->bindText(QStringLiteral("Meta-inference (your integrated claim)"), 3, 8, &OrraConvergenceNote::metaInference);
    row->finish([this](const auto& draft) { state_.updateConvergenceNote(draft); },
                [this](const vantrel::UUID& id) { state_.deleteConvergenceNote(id); });
    return row;
}

} // namespace orra
