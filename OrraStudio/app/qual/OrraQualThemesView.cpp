/*
 * Builds the Themes screen: an add card that creates themes through the state, and one
 * ThemeEditorCard per stored theme, kept by theme id in KeyedRows. Each card holds its own drafts
 * of name, memo and a set of linked code ids. The codebook toggles edit that set, and "Save theme"
 * hands all three to state_.updateTheme. A card made while the state's DraftEditors holds fields
 * under ("Theme", theme id) starts from those fields instead of the stored theme. The view's
 * refresh, run on each qualWorkspaceStorageChanged, syncs the cards with the stored themes and
 * then has every card follow the codebook.
 */
#include "OrraStudio/app/qual/OrraQualThemesView.hpp"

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

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orra {

namespace {


// True for an empty name or one made only of whitespace, since the text is trimmed before the
// check. The save handler uses it to tell when the field must show the name the theme kept.
bool isBlank(const QString& text) { return vantrel::text::trimmedView(text.toStdString()).empty(); }

} // namespace

// ---- one theme ----

ThemeEditorCard::ThemeEditorCard(OrraStudioState& state, const OrraQualTheme& theme, QWidget* parent)
    : QWidget(parent), state_(state), themeID_(theme.id), selected_(theme.codeIDs.begin(), theme.codeIDs.end()) {
    QVBoxLayout* stack = nullptr;
    // makeCardContent sets stack to the layout of the content widget it returns, so every part
    // below is added to that content.
    auto* content = qual::makeCardContent(stack, 10);

    name_ = qual::makeTextField(QStringLiteral("Theme name"), kitFont(13), content);
    name_->setObjectName(QStringLiteral("themeName"));
    name_->setText(qs(theme.name));
    stack->addWidget(name_);
    // Hidden or shown by refreshTakenName, which also enables or disables "Save theme" to match.
    taken_ = makeTakenNameHint(QStringLiteral("theme"), content);
    stack->addWidget(taken_);
    memo_ = new GrowingTextField(QStringLiteral("Memo"), 3, 8, content);
    styleTextField(memo_);
    memo_->setObjectName(QStringLiteral("themeMemo"));
    memo_->setTextQuietly(qs(theme.memo));
    stack->addWidget(memo_);

    linked_ = new QWidget(content);
    auto* linked = new QVBoxLayout(linked_);
    linked->setContentsMargins(0, 0, 0, 0);
    linked->setSpacing(6);
    linked->addWidget(new KitLabel(QStringLiteral("Linked codes"), kitFont(12, QFont::DemiBold), TextStyle::secondary));
    toggles_.setColumn(linked, 1);
    stack->addWidget(linked_);
    noCodes_ = new KitLabel(QStringLiteral("Add codes in the Codebook first."), kitFont(12), TextStyle::secondary, content);
    stack->addWidget(noCodes_);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    save_ = new StudioButton(QStringLiteral("Save theme"), ButtonStyle::borderedProminent, {}, Color::orraStudioIndigo());
    delete_ = new StudioButton(QStringLiteral("Delete"), ButtonStyle::destructive);
    saved_ = new SaveConfirmation(content);
    actions->addWidget(save_);
    actions->addWidget(delete_);
    actions->addWidget(saved_, 0, Qt::AlignVCenter);
    actions->addStretch(1);
    stack->addLayout(actions);

    // The "0 codes" tag is only a starting text: updateHeader at the end of the constructor writes
    // the count of the draft set.
    card_ = new StudioCard(QStringLiteral("Theme"), QStringLiteral("0 codes"), content, this);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(card_);

    // The title follows every change to the name, whether typed or set from a held draft.
    connect(name_, &QLineEdit::textChanged, this, [this] { updateHeader(); });
    connect(save_, &QAbstractButton::clicked, this, [this] {
        // The draft set in codebook order, then ids that name no code, as they sort.
        std::vector<vantrel::UUID> ids;
        // Example: codebook order A, B, C and draft set {C, A, X}, where X names no code, give [A,
        // C]. The find check drops a second entry for an id the codebook lists twice.
        for (const auto& code : state_.qualWorkspaceStorage().codes) {
            if (selected_.contains(code.id) && std::ranges::find(ids, code.id) == ids.end()) ids.push_back(code.id);
        }
        // selected_ is a std::set, so the ids left over, here X, follow in the set's sort order,
        // giving [A, C, X].
        for (const auto& id : selected_) {
            if (std::ranges::find(ids, id) == ids.end()) ids.push_back(id);
        }
        state_.updateTheme(themeID_, name_->text().toStdString(), memo_->toPlainText().toStdString(), std::move(ids));
        // A blank name was not taken: the field shows the name the theme kept.
        if (const auto kept = state_.theme(themeID_); kept && isBlank(name_->text()))
            name_->setText(qs(kept->name));
        // Relabels the controls with the name the state now holds for this theme, not the typed
        // one.
        describeControls();
        saved_->confirm();
    });
    const QString editor = QStringLiteral("Theme");
    const std::string record = themeID_.text();
    // editor is captured by value because the local QString is gone once the constructor returns.
    connect(delete_, &QAbstractButton::clicked, this, [this, editor] {
        state_.drafts().forget({editor.toStdString(), themeID_.text()}); // nothing held for a theme gone
        state_.deleteTheme(themeID_);
    });
    // Held from before (a name "Save theme" refused): the card as typed, still a draft.
    const DraftEditors::Fields* held = state_.drafts().heldBy({editor.toStdString(), record});
    // A held draft replaces name, memo and the whole code set taken from the stored theme.
    if (held) {
        const auto field = [held](const char* key) {
            const auto found = held->find(key);
            return found == held->end() ? std::string() : found->second;
        };
        name_->setText(qs(field("name")));
        memo_->setTextQuietly(qs(field("memo")));
        selected_.clear();
        // Codes are held as comma-joined id text, as written by the draft callback below. Empty
        // parts are skipped, and any part that UUID::fromText does not accept is dropped, so
        // "a,,b" yields at most two ids.
        for (const QString& text : qs(field("codes")).split(QChar(','), Qt::SkipEmptyParts))
            if (const auto id = vantrel::UUID::fromText(text.toStdString())) selected_.insert(*id);
    }
    // Connected only after the held draft is applied, so the setText above does not run the check.
    // refreshCodes below runs it once at its end.
    connect(name_, &QLineEdit::textChanged, this, [this] { refreshTakenName(); });
    // Builds the toggles and checks them from selected_, which may now be the held set rather than
    // the stored one.
    refreshCodes();
    updateHeader();
    // The toggles made later mark the draft in their own handler.
    saved_->keepDraftOf(this, state_, editor, save_, record, [this]() -> std::optional<DraftEditors::Fields> {
        // What "Save theme" refuses (a name another theme has) stays with the card's theme.
        if (save_->isEnabled() || !saved_->hasDraft()) return std::nullopt;
        // Joins the draft set in set order with commas, the same form the constructor splits when
        // it finds a held draft.
        std::string codes;
        for (const vantrel::UUID& id : selected_) codes += (codes.empty() ? "" : ",") + id.text();
        return DraftEditors::Fields{
            {"name", name_->text().toStdString()}, {"memo", memo_->toPlainText().toStdString()}, {"codes", codes}};
    });
    // Marks the card as a draft again when its fields came from a held draft.
    if (held) saved_->markDraft();
}

void ThemeEditorCard::refreshTakenName() {
    // The lookup passes themeID_, so this theme's own stored name never counts as taken.
    const TakenNames names{QStringLiteral("theme"),
                           [this](const QString& typed) { return state_.themeNamed(typed.toStdString(), themeID_).has_value(); },
                           taken_};
    // "Save theme" stays enabled unless showTakenName reports the typed name as another theme's.
    save_->setEnabled(!showTakenName(names, name_));
}

void ThemeEditorCard::updateHeader() {
    // Only an empty name falls back to "Theme". A name of spaces shows as typed.
    card_->titleLabel()->setText(name_->text().isEmpty() ? QStringLiteral("Theme") : name_->text());
    // Counts the draft set, so ids that name no code are counted too.
    card_->tagChip()->setText(countText(static_cast<std::int64_t>(selected_.size()), "code", "codes"));
}

// Rebuilds toggles only when the codebook's ids change in membership or order. A rename alone
// costs a name compare per code and one setText. Example: renaming the second of three codes
// leaves resynced false, and only index 1's cached name differs.
void ThemeEditorCard::refreshCodes() {
    const auto& codes = state_.qualWorkspaceStorage().codes;
    std::vector<vantrel::UUID> ids;
    ids.reserve(codes.size());
    for (const auto& code : codes) ids.push_back(code.id);
    linked_->setVisible(!codes.empty());
    noCodes_->setVisible(codes.empty());
    // The codebook's ids and names as the toggles show them, so that an
    // edit that leaves the codebook alone (a theme saved) costs one compare.
    const bool resynced = ids != toggleIDs_;
    if (resynced) {
        toggles_.sync(ids, [&](std::size_t i) {
            auto* toggle = new QCheckBox(literalMnemonicText(qs(codes[i].name)), linked_);
            toggle->setFont(kitFont(12));
            // Captures the code's id, not the index i, so the toggle adds or removes that code
            // however the codebook is later ordered.
            connect(toggle, &QAbstractButton::clicked, this, [this, id = codes[i].id](bool on) {
                if (on) selected_.insert(id);
                else selected_.erase(id);
                // Records an unsaved change with the save confirmation, which decides what happens
                // to the draft.
                saved_->markDraft();
                updateHeader();
            });
            return toggle;
        });
        toggleIDs_ = ids;
    }
    // Grows or shrinks the name cache to the codebook's size. Entries past the old size start
    // empty, so they are compared and written below.
    toggleNames_.resize(codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
        QCheckBox* toggle = toggles_.at(i);
        // A renamed code's toggle takes its new name.
        if (resynced || toggleNames_[i] != codes[i].name) {
            if (const QString text = literalMnemonicText(qs(codes[i].name)); toggle->text() != text) toggle->setText(text);
            toggleNames_[i] = codes[i].name;
        }
        // Checked from the draft set, not the stored theme, so a codebook change keeps unsaved
        // toggles.
        toggle->setChecked(selected_.contains(ids[i]));
    }
    describeControls();
    refreshTakenName();
}

// Does nothing once the state no longer has this theme.
void ThemeEditorCard::describeControls() {
    // Every theme card has the same code toggles, "Save theme" and "Delete": each says which theme, as stored.
    if (const auto theme = state_.theme(themeID_)) describeRowControls(*this, namedSubject(QStringLiteral("Theme"), qs(theme->name)));
}

// ---- screen ----

struct OrraQualThemesView::Parts {
    setup::ScrolledPage page;
    QLineEdit* newName = nullptr;
    GrowingTextField* newMemo = nullptr;
    StudioButton* add = nullptr;
    StudioCard* noThemes = nullptr;
    QVBoxLayout* cardsColumn = nullptr;
    // A placeholder with no layout. The constructor replaces it once cardsColumn exists.
    KeyedRows<ThemeEditorCard, vantrel::UUID> cards{nullptr};
};

OrraQualThemesView::OrraQualThemesView(OrraStudioState& state, QWidget* parent)
    : QWidget(parent), state_(state), parts_(new Parts) {
    auto& p = *parts_;
    p.page = setup::makeScrolledPage(this, 0, 20);
    // The page's column layout belongs to a widget, and every part is parented to that widget.
    QWidget* pageColumn = p.page.column->parentWidget();
    auto* column = p.page.column;

    column->addWidget(new WorkspaceHeader(
        QStringLiteral("Qualitative"), QStringLiteral("Themes"),
        QStringLiteral("Group codes into interpretive themes with memos. Build themes from your manual coding trail."),
        pageColumn));
    column->addWidget(qual::makeCodeTheAnswersButton(state_, pageColumn), 0, Qt::AlignLeft);

    {
        const qual::AddCard add = qual::makeAddCard(state_, {.title = QStringLiteral("New theme"),
                                                     .subtitle = QStringLiteral("Human synthesis"),
                                                     .namePlaceholder = QStringLiteral("Theme name"),
                                                     .nameObjectName = QStringLiteral("newThemeName"),
                                                     .textPlaceholder = QStringLiteral("Memo \u2014 what this theme captures"),
                                                     .textObjectName = QStringLiteral("newThemeMemo"),
                                                     .textMinimumLines = 3,
                                                     .textMaximumLines = 6,
                                                     .buttonTitle = QStringLiteral("Add theme"),
                                                     .nameKind = QStringLiteral("theme"),
                                                     .nameTaken =
                                                         [this](const QString& name) {
                                                             // No id is excluded here, so any existing theme's
                                                             // name counts as taken for a new theme.
                                                             return state_.themeNamed(name.toStdString()).has_value();
                                                         }},
                                                    [this](const std::string& name, const std::string& memo) {
                                                        // The new theme's card appears through the
                                                        // storage-changed refresh, not here.
                                                        state_.addTheme(name, memo);
                                                    },
                                                    pageColumn);
        p.newName = add.name;
        p.newMemo = add.text;
        p.add = add.add;
        column->addWidget(add.card);
    }

    p.noThemes = new StudioCard(
        QStringLiteral("No themes yet"), QStringLiteral("Start here"),
        new KitLabel(QStringLiteral("After coding a sample of responses, cluster related codes into themes. Themes feed "
                                    "integration and report writing in later phases."),
                     kitFont(13), TextStyle::secondary),
        pageColumn);
    column->addWidget(p.noThemes);

    p.cardsColumn = new QVBoxLayout;
    p.cardsColumn->setContentsMargins(0, 0, 0, 0);
    p.cardsColumn->setSpacing(20);
    column->addLayout(p.cardsColumn);
    p.cards = KeyedRows<ThemeEditorCard, vantrel::UUID>(p.cardsColumn);
    column->addStretch(1);

    connect(&state_, &OrraStudioState::qualWorkspaceStorageChanged, this, [this] { refresh(); });
    refresh();
}

// Only Parts is deleted here. The widgets it points to belong to their Qt parents.
OrraQualThemesView::~OrraQualThemesView() { delete parts_; }

QWidget* OrraQualThemesView::page() const { return parts_->page.page; }
QLineEdit* OrraQualThemesView::newThemeNameField() const { return parts_->newName; }
GrowingTextField* OrraQualThemesView::newThemeMemoField() const { return parts_->newMemo; }
StudioButton* OrraQualThemesView::addButton() const { return parts_->add; }
StudioCard* OrraQualThemesView::noThemesCard() const { return parts_->noThemes; }
const std::vector<ThemeEditorCard*>& OrraQualThemesView::cards() const { return parts_->cards.rows(); }

// Shows "No themes yet" only while there are none.
void OrraQualThemesView::refresh() {
    auto& p = *parts_;
    const auto& themes = state_.qualWorkspaceStorage().themes;
    p.noThemes->setVisible(themes.empty());
    std::vector<vantrel::UUID> ids;
    ids.reserve(themes.size());
    for (const auto& theme : themes) ids.push_back(theme.id);
    // Makes cards only for ids not yet present, so existing cards keep their drafts. KeyedRows
    // follows the stored order.
    p.cards.sync(ids, [&](std::size_t i) { return new ThemeEditorCard(state_, themes[i]); });
    // Every card follows the codebook, including any card just made, which already did so in its
    // constructor. For such a card the id compare finds nothing to do.
    for (auto* card : p.cards.rows()) card->refreshCodes();
}

} // namespace orra
