#include "OrraStudio/app/qual/OrraQualCodebookView.hpp"

#include "OrraStudio/app/common/RowDescription.hpp"

#include "OrraStudio/app/common/AddButton.hpp"
#include "OrraStudio/app/common/KeyedRows.hpp"
#include "OrraStudio/app/common/SaveConfirmation.hpp"
#include "OrraStudio/app/common/SetupScreenParts.hpp"
#include "OrraStudio/app/qual/QualScreenParts.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/GrowingTextField.hpp"
#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/TextFieldLook.hpp"
#include "VantrelUI/kit/StudioComponents.hpp"
#include "VantrelUI/kit/StudioDesign.hpp"

#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orra {

// ---- row ----

CodebookRow::CodebookRow(OrraStudioState& state, const vantrel::UUID& codeID, const QString& name,
                         const QString& definition, QWidget* parent)
    : QWidget(parent), state_(state), codeID_(codeID) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(8);
    name_ = qual::makeTextField(QStringLiteral("Name"), kitFont(13, QFont::DemiBold), this);
    name_->setObjectName(QStringLiteral("codeName"));
    name_->setText(name);
    column->addWidget(name_);
    taken_ = makeTakenNameHint(QStringLiteral("code"), this);
    column->addWidget(taken_);
    definition_ = new GrowingTextField(QStringLiteral("Definition"), 2, 5, this);
    styleTextField(definition_);
    definition_->setObjectName(QStringLiteral("codeDefinition"));
    definition_->setTextQuietly(definition);
    column->addWidget(definition_);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    save_ = new StudioButton(QStringLiteral("Save"), ButtonStyle::bordered, {}, std::nullopt, this);
    delete_ = new StudioButton(QStringLiteral("Delete"), ButtonStyle::destructive, {}, std::nullopt, this);
    uses_ = new KitLabel(QString(), kitFont(11), TextStyle::secondary, this);
    uses_->setWordWrap(false);
    uses_->setObjectName(QStringLiteral("codeUses"));
    auto* saved = new SaveConfirmation(this);
    actions->addWidget(save_);
    actions->addWidget(delete_);
    actions->addWidget(saved, 0, Qt::AlignVCenter);
    actions->addStretch(1);
    actions->addWidget(uses_, 0, Qt::AlignVCenter);
    column->addLayout(actions);
    const QString editor = QStringLiteral("Code");
    const std::string record = codeID_.text();
    saved->keepDraftOf(this, state_, editor, save_, record, [this, saved]() -> std::optional<DraftEditors::Fields> {
        // What "Save" refuses (a name another code has) stays with the row's code.
        if (save_->isEnabled() || !saved->hasDraft()) return std::nullopt;
        return DraftEditors::Fields{{"name", name_->text().toStdString()},
                                    {"definition", definition_->toPlainText().toStdString()}};
    });
    if (const DraftEditors::Fields* held = state_.drafts().heldBy({editor.toStdString(), record})) {
        if (const auto found = held->find("name"); found != held->end()) name_->setText(qs(found->second));
        if (const auto found = held->find("definition"); found != held->end())
            definition_->setTextQuietly(qs(found->second));
        saved->markDraft();
    }
    connect(name_, &QLineEdit::textChanged, this, [this] { refreshTakenName(); });

    connect(save_, &QAbstractButton::clicked, this, [this, saved] {
        state_.updateCode(codeID_, name_->text().toStdString(), definition_->toPlainText().toStdString());
        // A blank name was not taken: the field shows the name the code kept.
        if (const auto kept = state_.code(codeID_);
            kept && vantrel::text::trimmedView(name_->text().toStdString()).empty())
            name_->setText(qs(kept->name));
        saved->confirm();
    });
    connect(delete_, &QAbstractButton::clicked, this, [this, editor] {
        state_.drafts().forget({editor.toStdString(), codeID_.text()}); // nothing held for a code gone
        state_.deleteCode(codeID_);
    });
    refresh();
}

void CodebookRow::refreshTakenName() {
    const TakenNames names{QStringLiteral("code"),
                           [this](const QString& typed) { return state_.codeNamed(typed.toStdString(), codeID_).has_value(); },
                           taken_};
    save_->setEnabled(!showTakenName(names, name_));
}

void CodebookRow::refresh() {
    uses_->setText(qs(vantrel::numtext::integer(state_.applicationCount(codeID_))) + QStringLiteral(" uses"));
    refreshTakenName();
    // "Delete" removes the code and all its codings at once: each row's controls say which code.
    if (const auto code = state_.code(codeID_)) describeRowControls(*this, namedSubject(QStringLiteral("Code"), qs(code->name)));
}

void CodebookRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), Color::studioLine().resolved(*this));
}

// ---- screen ----

struct OrraQualCodebookView::Parts {
    setup::ScrolledPage page;
    QLineEdit* newName = nullptr;
    GrowingTextField* newDefinition = nullptr;
    StudioButton* add = nullptr;
    StudioCard* codesCard = nullptr;
    KitLabel* empty = nullptr;
    QVBoxLayout* rowsColumn = nullptr;
    KeyedRows<CodebookRow, vantrel::UUID> rows{nullptr};
};

OrraQualCodebookView::OrraQualCodebookView(OrraStudioState& state, QWidget* parent)
    : QWidget(parent), state_(state), parts_(new Parts) {
    auto& p = *parts_;
    p.page = setup::makeScrolledPage(this, 0, 20);
    QWidget* pageColumn = p.page.column->parentWidget();
    auto* column = p.page.column;

    column->addWidget(new WorkspaceHeader(
        QStringLiteral("Qualitative"), QStringLiteral("Codebook"),
        QStringLiteral("Human-defined codes and definitions. No AI in this phase \u2014 your labels stay authoritative."),
        pageColumn));
    column->addWidget(qual::makeCodeTheAnswersButton(state_, pageColumn), 0, Qt::AlignLeft);

    // Add code.
    {
        const qual::AddCard add = qual::makeAddCard(state_, {.title = QStringLiteral("Add code"),
                                                     .subtitle = QStringLiteral("Manual"),
                                                     .namePlaceholder = QStringLiteral("Code name"),
                                                     .nameObjectName = QStringLiteral("newCodeName"),
                                                     .textPlaceholder = QStringLiteral("Definition (optional)"),
                                                     .textObjectName = QStringLiteral("newCodeDefinition"),
                                                     .textMinimumLines = 2,
                                                     .textMaximumLines = 4,
                                                     .buttonTitle = QStringLiteral("Add to codebook"),
                                                     .nameKind = QStringLiteral("code"),
                                                     .nameTaken =
                                                         [this](const QString& name) {
                                                             return state_.codeNamed(name.toStdString()).has_value();
                                                         }},
                                                    [this](const std::string& name, const std::string& definition) {
                                                        state_.addCode(name, definition);
                                                    },
                                                    pageColumn);
        p.newName = add.name;
        p.newDefinition = add.text;
        p.add = add.add;
        column->addWidget(add.card);
    }

    // Codes.
    {
        QVBoxLayout* stack = nullptr;
        auto* content = qual::makeCardContent(stack, 0);
        p.empty = new KitLabel(QStringLiteral("Create codes before coding responses. Typical workflow: draft codes from a "
                                              "sample, refine, then code the full dataset."),
                               kitFont(13), TextStyle::secondary, content);
        stack->addWidget(p.empty);
        p.rowsColumn = new QVBoxLayout;
        p.rowsColumn->setContentsMargins(0, 0, 0, 0);
        p.rowsColumn->setSpacing(0);
        stack->addLayout(p.rowsColumn);
        p.rows = KeyedRows<CodebookRow, vantrel::UUID>(p.rowsColumn);
        p.codesCard = new StudioCard(QStringLiteral("Codes"), QStringLiteral("0"), content, pageColumn);
        column->addWidget(p.codesCard);
    }
    column->addStretch(1);

    connect(&state_, &OrraStudioState::qualWorkspaceStorageChanged, this, [this] { refresh(); });
    refresh();
}

OrraQualCodebookView::~OrraQualCodebookView() { delete parts_; }

QWidget* OrraQualCodebookView::page() const { return parts_->page.page; }
QLineEdit* OrraQualCodebookView::newCodeNameField() const { return parts_->newName; }
GrowingTextField* OrraQualCodebookView::newCodeDefinitionField() const { return parts_->newDefinition; }
StudioButton* OrraQualCodebookView::addButton() const { return parts_->add; }
StudioCard* OrraQualCodebookView::codesCard() const { return parts_->codesCard; }
KitLabel* OrraQualCodebookView::emptyHint() const { return parts_->empty; }
const std::vector<CodebookRow*>& OrraQualCodebookView::rows() const { return parts_->rows.rows(); }

void OrraQualCodebookView::refresh() {
    auto& p = *parts_;
    const auto& codes = state_.qualWorkspaceStorage().codes;
    p.codesCard->tagChip()->setText(qs(vantrel::numtext::integer(static_cast<std::int64_t>(codes.size()))));
    p.empty->setVisible(codes.empty());

    std::vector<vantrel::UUID> ids;
    ids.reserve(codes.size());
    for (const auto& code : codes) ids.push_back(code.id);
    p.rows.sync(ids, [&](std::size_t i) {
        return new CodebookRow(state_, codes[i].id, qs(codes[i].name), qs(codes[i].definition));
    });
    for (auto* row : p.rows.rows()) row->refresh();
}

} // namespace orra
