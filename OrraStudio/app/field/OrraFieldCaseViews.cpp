/*
 * Builds the screens for one field case. The Cases page edits the active case's group, site and
 * date, and a base class lets Consent, Field Notes and Artifacts place their content in one card
 * titled after the active case. Each screen reads the active case from the state's field workspace
 * storage. The editable screens build their controls empty and then fill them by object name in
 * refreshValues, so every name used while building must match a lookup there. Edits go back
 * through callbacks that call the state's update methods on the active case. With no active case,
 * build shows the select-case empty state and refreshValues returns early.
 */
#include "OrraStudio/app/field/OrraFieldCaseViews.hpp"

#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/StudioDesign.hpp"

#include <QLineEdit>
#include <QVBoxLayout>

namespace orra {

using namespace field;

namespace {

// Stacks the given widgets top to bottom in a margin-less column inside a new container. The
// column is the container's own layout, so callers can cast box->layout() back to QVBoxLayout to
// append more, as the Artifacts content does.
QWidget* fieldColumn(std::initializer_list<QWidget*> widgets, int spacing = 10) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    for (QWidget* widget : widgets) column->addWidget(widget);
    return box;
}

// Chip text for a case card: the group, or "No group" when the group is empty, so the chip never
// shows blank.
QString caseTag(const OrraFieldCase& active) {
    return active.group.empty() ? QStringLiteral("No group") : qs(active.group);
}

} // namespace

// ---- Cases ----

OrraFieldCasesView::OrraFieldCasesView(OrraStudioState& state, QWidget* parent) : FieldScreen(state, parent) { start(); }

// Encodes which case is shown: with active index 2 and id "P07" the result is "case\t2\tP07", and
// with no active case it is "none". Editing the group, site or date leaves the result unchanged.
std::string OrraFieldCasesView::shape() const {
    const auto active = state_.fieldWorkspaceStorage().activeCase();
    return active ? "case\t" + std::to_string(state_.fieldWorkspaceStorage().activeCaseIndex) + "\t" + active->id : "none";
}

void OrraFieldCasesView::build(QVBoxLayout* layout) {
    auto* host = new QWidget;
    layout->addWidget(host);
    const auto active = state_.fieldWorkspaceStorage().activeCase();
    // With no case the page offers only the add button. After addFieldCase, it asks for focus on
    // the control named caseGroup, the first field of the case layout built below.
    if (!active) {
        QVBoxLayout* column = makePage(host, qs(title(OrraFieldScreen::cases)), 100000, 0, 0);
        auto* add = new StudioButton(QStringLiteral("+ Add a new case"), ButtonStyle::borderedProminent, {}, Color::orraStudioIndigo());
        connect(add, &QPushButton::clicked, this, [this] {
            state_.addFieldCase();
            focusNamed(QStringLiteral("caseGroup"));
        });
        auto* empty = selectCaseEmptyState(add);
        empty->setMinimumHeight(320);
        column->addWidget(empty);
        return;
    }
    QVBoxLayout* column = makePage(host, qs(title(OrraFieldScreen::cases)), 720, 24, 16);
    // write(&OrraFieldCase::site) yields a text callback that assigns the typed text to that
    // member of the active case through updateActiveFieldCase, so the three fields share one
    // helper.
    const auto write = [this](std::string OrraFieldCase::*member) {
        return [this, member](const std::string& text) {
            state_.updateActiveFieldCase([&](OrraFieldCase& c) { c.*member = text; });
        };
    };
    // The object names caseGroup, caseSite and caseDate are the keys that refreshValues and the
    // add button's focus request look up; renaming one here means renaming it there too.
    auto* fields = fieldColumn({lineField(QStringLiteral("Group / role"), QStringLiteral("caseGroup"), write(&OrraFieldCase::group)),
                                lineField(QStringLiteral("Site / location"), QStringLiteral("caseSite"), write(&OrraFieldCase::site)),
                                lineField(QStringLiteral("Date"), QStringLiteral("caseDate"), write(&OrraFieldCase::date))});
    // The card is titled "Case <id>" with the group as its tag. The object name caseCard lets
    // refreshValues find the card and update the tag.
    auto* card = new StudioCard(qs("Case " + active->id), caseTag(*active), fields);
    card->setObjectName(QStringLiteral("caseCard"));
    column->addWidget(card);
}

// Pushes the active case's current values into the controls already built, looked up by name; a
// control that isn't found is skipped. The tag chip is updated as well, so a new group shows
// without rebuilding the card.
void OrraFieldCasesView::refreshValues() {
    const auto active = state_.fieldWorkspaceStorage().activeCase();
    if (!active) return;
    if (auto* card = named<StudioCard>("caseCard"); card && card->tagChip()) card->tagChip()->setText(caseTag(*active));
    if (auto* f = named<QLineEdit>("caseGroup")) showText(f, active->group);
    if (auto* f = named<QLineEdit>("caseSite")) showText(f, active->site);
    if (auto* f = named<QLineEdit>("caseDate")) showText(f, active->date);
}

// ---- the case-scoped container ----

CaseScopedScreen::CaseScopedScreen(OrraStudioState& state, QString title, QWidget* parent)
    : FieldScreen(state, parent), title_(std::move(title)) {}

// Uses the same encoding as the Cases screen, "case\t<active index>\t<id>" or "none"; subclasses
// append their own lines to it.
std::string CaseScopedScreen::shape() const {
    const auto active = state_.fieldWorkspaceStorage().activeCase();
    return active ? "case\t" + std::to_string(state_.fieldWorkspaceStorage().activeCaseIndex) + "\t" + active->id : "none";
}

void CaseScopedScreen::build(QVBoxLayout* layout) {
    auto* host = new QWidget;
    layout->addWidget(host);
    const auto active = state_.fieldWorkspaceStorage().activeCase();
    // With no active case the subclass's content is never called, so content can rely on a case
    // being present.
    if (!active) {
        QVBoxLayout* column = makePage(host, title_, 100000, 0, 0);
        column->addWidget(selectCaseEmptyState());
        return;
    }
    QVBoxLayout* column = makePage(host, title_, 760, 24, 16);
    // The card title joins the screen title and the case id, e.g. "Consent · P07", with the tag
    // "Case". The body is whatever the subclass's content returns for the active case.
    column->addWidget(new StudioCard(title_ + qs(" · " + active->id), QStringLiteral("Case"), content(*active)));
}

// Every subclass edit passes through here, so each one changes only the active case via
// updateActiveFieldCase.
void CaseScopedScreen::updateCase(const std::function<void(OrraFieldCase&)>& change) {
    state_.updateActiveFieldCase(change);
}

// ---- Consent ----

OrraFieldConsentView::OrraFieldConsentView(OrraStudioState& state, QWidget* parent)
    : CaseScopedScreen(state, QStringLiteral("Consent"), parent) {
    start();
}

// Builds the controls without values; refreshValues fills the switches, the fields and the consent
// text from the active case and the study.
QWidget* OrraFieldConsentView::content(const OrraFieldCase&) {
    auto* intro = new KitLabel(QStringLiteral("Record participation and recording consent for this case before collection."),
                               kitFont(14), TextStyle::secondary);
    intro->setWordWrap(true);
    auto* consentBox = new RoundedBox(Color::studioBackground(), 8);
    auto* boxLayout = new QVBoxLayout(consentBox);
    boxLayout->setContentsMargins(12, 12, 12, 12);
    // The consent wording comes from the study, so every case shows the same text. It is named
    // consentText so that refreshValues can replace it when the study changes.
    auto* consentText = new KitLabel(qs(state_.fieldWorkspaceStorage().study.consent), kitFont(13), TextStyle::primary);
    consentText->setObjectName(QStringLiteral("consentText"));
    consentText->setWordWrap(true);
    boxLayout->addWidget(consentText);
    return fieldColumn(
        {intro, consentBox,
         switchField(QStringLiteral("Agreed to participate"), QStringLiteral("consentParticipate"),
                     [this](bool on) { updateCase([&](OrraFieldCase& c) { c.consent.participate = on; }); }),
         switchField(QStringLiteral("Agreed to audio/video recording"), QStringLiteral("consentRecord"),
                     [this](bool on) { updateCase([&](OrraFieldCase& c) { c.consent.record = on; }); }),
         lineField(QStringLiteral("Participant initials"), QStringLiteral("consentInitials"),
                   [this](const std::string& t) { updateCase([&](OrraFieldCase& c) { c.consent.initials = t; }); }),
         lineField(QStringLiteral("Researcher name"), QStringLiteral("consentResearcher"),
                   [this](const std::string& t) { updateCase([&](OrraFieldCase& c) { c.consent.researcher = t; }); })});
}

void OrraFieldConsentView::refreshValues() {
    const auto active = state_.fieldWorkspaceStorage().activeCase();
    if (!active) return;
    if (auto* f = named<OrraSwitch>("consentParticipate")) showFlag(f, active->consent.participate);
    if (auto* f = named<OrraSwitch>("consentRecord")) showFlag(f, active->consent.record);
    if (auto* f = named<QLineEdit>("consentInitials")) showText(f, active->consent.initials);
    if (auto* f = named<QLineEdit>("consentResearcher")) showText(f, active->consent.researcher);
    if (auto* text = named<QLabel>("consentText")) text->setText(qs(state_.fieldWorkspaceStorage().study.consent));
}

// ---- Field Notes ----

OrraFieldNotesView::OrraFieldNotesView(OrraStudioState& state, QWidget* parent)
    : CaseScopedScreen(state, QStringLiteral("Field Notes"), parent) {
    start();
}

// Builds a note text area and a quote line, named fieldNote and exemplarQuote, which are the keys
// refreshValues reads.
QWidget* OrraFieldNotesView::content(const OrraFieldCase&) {
    return fieldColumn(
        {textField(QStringLiteral("Field notes"), QStringLiteral("fieldNote"), 4, 10,
                   [this](const std::string& t) { updateCase([&](OrraFieldCase& c) { c.fieldNote = t; }); }),
         lineField(QStringLiteral("Exemplar quote"), QStringLiteral("exemplarQuote"),
                   [this](const std::string& t) { updateCase([&](OrraFieldCase& c) { c.exemplarQuote = t; }); })});
}

void OrraFieldNotesView::refreshValues() {
    const auto active = state_.fieldWorkspaceStorage().activeCase();
    if (!active) return;
    if (auto* f = named<QPlainTextEdit>("fieldNote")) showText(f, active->fieldNote);
    if (auto* f = named<QLineEdit>("exemplarQuote")) showText(f, active->exemplarQuote);
}

// ---- Artifacts ----

OrraFieldArtifactsView::OrraFieldArtifactsView(OrraStudioState& state, QWidget* parent)
    : CaseScopedScreen(state, QStringLiteral("Artifacts"), parent) {
    start();
}

// Appends one line "<kind>\t<title>" per artifact to the base string. Adding, removing or renaming
// an artifact therefore changes the result even when the case stays the same.
std::string OrraFieldArtifactsView::shape() const {
    std::string shape = CaseScopedScreen::shape();
    if (const auto active = state_.fieldWorkspaceStorage().activeCase())
        for (const OrraFieldArtifact& artifact : active->artifacts) shape += "\n" + artifact.kind + "\t" + artifact.title;
    return shape;
}

// The list is built straight from the case passed in, and this class has no refreshValues
// override, so what it shows is the case as it was when content ran.
QWidget* OrraFieldArtifactsView::content(const OrraFieldCase& active) {
    auto* intro = new KitLabel(QStringLiteral("Attach photos, scans, PDFs, audio, video, transcripts, documents, "
                                              "spreadsheets, and other field files to this case."),
                               kitFont(13), TextStyle::secondary);
    intro->setWordWrap(true);
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // A case with no artifacts gets a centred placeholder box instead of an empty list.
    if (active.artifacts.empty()) {
        auto* empty = new RoundedBox(Color::studioBackground(), 10);
        empty->setMinimumHeight(100);
        auto* inner = new QVBoxLayout(empty);
        inner->addWidget(new KitLabel(QStringLiteral("No artifacts attached yet"), kitFont(14, QFont::DemiBold), TextStyle::primary),
                         0, Qt::AlignCenter);
        column->addWidget(empty);
    } else {
        for (const OrraFieldArtifact& artifact : active.artifacts)
            column->addWidget(new KitLabel(qs(artifact.kind + ": " + artifact.title), kitFont(13), TextStyle::primary));
    }
    // The desktop adds no artifacts: they come with an opened field package.
    auto* add = new StudioButton(QStringLiteral("Add artifact"), ButtonStyle::borderedProminent, {}, Color::orraStudioIndigo());
    add->setEnabled(false);
    auto* box = fieldColumn({intro, list});
    // fieldColumn's layout is a QVBoxLayout, which the cast relies on. The button goes below the
    // intro and the list, aligned left.
    static_cast<QVBoxLayout*>(box->layout())->addWidget(add, 0, Qt::AlignLeft);
    return box;
}

} // namespace orra
