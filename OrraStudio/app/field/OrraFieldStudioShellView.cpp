/*
 * Builds the field studio window: a fixed-width sidebar with the study summary and one row per
 * field screen, beside a detail column stacking a hero band, a case bar, the current screen's
 * content, a status banner and a footer. The state object drives everything. Clicks call its
 * setters, and its screen, workspace and status signals run showScreen, syncStudy with
 * syncCaseBar, and syncBanner, which redraw the widgets. The builder methods must run before any
 * sync, since the syncs use the member pointers the builders set. showScreen replaces the content
 * widget on each screen change, cutting the old one off from the state before its deferred
 * deletion.
 */
#include "OrraStudio/app/field/OrraFieldStudioShellView.hpp"

#include "OrraStudio/app/PickerSync.hpp"
#include "OrraStudio/app/field/FieldScreenParts.hpp"
#include "OrraStudio/app/field/OrraFieldCaseViews.hpp"
#include "OrraStudio/app/field/OrraFieldCollectView.hpp"
#include "OrraStudio/app/field/OrraFieldInstrumentView.hpp"
#include "OrraStudio/app/field/OrraFieldStudyViews.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/Appearance.hpp"
#include "VantrelUI/kit/FocusGroup.hpp"
#include "VantrelUI/kit/FocusRing.hpp"
#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace orra {

using namespace field;

namespace {

// The banner's text colours: dark green for what was done, dark red for what failed or was left out.
const StudioColor kSuccessText(QColor::fromRgbF(0.06f, 0.42f, 0.21f));
const StudioColor kFailureText(QColor::fromRgbF(0.62f, 0.09f, 0.09f));

// A borderless button drawn by its children (the study button): a click,
// Space or Return presses it.
class PlainButton : public QAbstractButton {
public:
    // StrongFocus lets both Tab and a click give it focus, so the keyboard can reach the study
    // button.
    PlainButton() {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFocusRingShape(*this, 6);
    }

protected:
    // Draws nothing itself: all it shows are the child widgets laid out on it in sidebar(), so it
    // has no frame or background of its own.
    void paintEvent(QPaintEvent*) override {}
};

// White surfaces keep the light text colours in the dark appearance.
void useSurfacePalette(QWidget* widget) { widget->setPalette(Appearance::surfacePalette()); }

// One row of the screen list: symbol and label, highlighted and checked
// while its screen shows.
class SidebarRow : public QAbstractButton {
public:
    // The object name is built from the screen's raw value, in the same way showScreen names the
    // content it shows ("fieldContent:" plus that value).
    explicit SidebarRow(OrraFieldScreen screen, QWidget* parent = nullptr) : QAbstractButton(parent), screen_(screen) {
        setObjectName(qs(std::string("fieldScreen:") + std::string(rawValue(screen))));
        setLiteralButtonText(*this, qs(title(screen)));
        // Checkable so the row carries a checked flag; it changes only through setChosen, because
        // nextCheckState is overridden below.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusRingShape(*this, 6);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(8);
        row->addWidget(new SymbolView(std::string(symbolName(screen)), 18, 14, QFont::Normal, Color::orraStudioIndigo()));
        // text() returns the label set by setLiteralButtonText above, so that call has to come
        // first.
        row->addWidget(new KitLabel(text(), kitFont(13), TextStyle::primary));
        row->addStretch();
    }
    OrraFieldScreen screen() const { return screen_; }
    void setChosen(bool chosen) { setChecked(chosen); }

protected:
    // Checked means shown, set from the state only: a click never toggles it.
    void nextCheckState() override {}
    // An unchecked row paints nothing and shows the sidebar's fill; the checked one gets a rounded
    // indigo wash at 15% opacity with corner radius 6.
    void paintEvent(QPaintEvent*) override {
        if (!isChecked()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(path, Color::orraStudioIndigo().withAlpha(0.15).resolved(*this));
    }

private:
    // Fixed at construction; showScreen compares it with the state's screen to pick the row to
    // check.
    OrraFieldScreen screen_;
};

// A surface in a colour with a 1-point line along its top or bottom edge.
class RuledBar : public QWidget {
public:
    RuledBar(StudioColor fill, bool ruleAtTop, QWidget* parent = nullptr)
        : QWidget(parent), fill_(std::move(fill)), ruleAtTop_(ruleAtTop) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), fill_.resolved(*this));
        // The rule is one pixel row inside the widget: at a height of 40, a bottom rule lands on
        // row 39 and a top rule on row 0.
        const int y = ruleAtTop_ ? 0 : height() - 1;
        painter.fillRect(QRect(0, y, width(), 1), Color::studioLine().resolved(*this));
    }

private:
    StudioColor fill_;
    bool ruleAtTop_;
};

// The hero band's gradient, white to a hint of indigo, over a bottom rule.
class HeroBand : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, Color::surface().resolved(*this));
        gradient.setColorAt(1, Color::orraStudioIndigo().withAlpha(0.04).resolved(*this));
        // The opaque surface goes down first because the gradient's bottom stop is only 4% opaque;
        // without it the parent's background would show through the lower band.
        painter.fillRect(rect(), Color::surface().resolved(*this));
        painter.fillRect(rect(), gradient);
        painter.fillRect(QRect(0, height() - 1, width(), 1), Color::studioLine().resolved(*this));
    }
};

// Bold secondary-style heading, used for the STUDY, WORKSPACE and CASE captions.
KitLabel* caption(const QString& text, int size) { return new KitLabel(text, kitFont(size, QFont::Bold), TextStyle::secondary); }

} // namespace

// The sidebar keeps its fixed width and the detail column takes all the remaining width (stretch
// 1).
OrraFieldStudioShellView::OrraFieldStudioShellView(OrraStudioState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("fieldStudioShell"));
    auto* split = new QHBoxLayout(this);
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(0);
    split->addWidget(sidebar());

    auto* detail = new RoundedBox(Color::studioBackground(), 0);
    auto* column = new QVBoxLayout(detail);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(hero());
    column->addWidget(caseBar());
    contentSlot_ = new QVBoxLayout;
    contentSlot_->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the swapped-in screen the height left between the case bar and the banner,
    // so the banner and footer stay at the bottom.
    column->addLayout(contentSlot_, 1);
    column->addWidget(banner());
    column->addWidget(footer());
    split->addWidget(detail, 1);

    connect(&state_, &OrraStudioState::fieldScreenChanged, this, [this] { showScreen(); });
    // A workspace change can rename the study, change the case count or list, or move the active
    // case, so both the study summary and the case bar are refreshed.
    connect(&state_, &OrraStudioState::fieldWorkspaceStorageChanged, this, [this] {
        syncStudy();
        syncCaseBar();
    });
    connect(&state_, &OrraStudioState::fieldStatusMessageChanged, this, [this] { syncBanner(); });
    // The signals only report later changes, so each view is brought in line with the current
    // state once here.
    showScreen();
    syncStudy();
    syncCaseBar();
    syncBanner();
}

QWidget* OrraFieldStudioShellView::sidebar() {
    auto* bar = new RuledBar(Color::studioSidebar(), false);
    // The study title wraps (see below) rather than widening this 240-wide column.
    bar->setFixedWidth(240);
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(16);
    auto* title = new KitLabel(QStringLiteral("Zarav Adazer"), kitFont(20, QFont::Bold), TextStyle::primary);
    title->setContentsMargins(16, 0, 16, 0);
    column->addWidget(title);

    auto* studyBlock = new QVBoxLayout;
    studyBlock->setSpacing(6);
    auto* studyCaption = caption(QStringLiteral("STUDY"), 10);
    studyCaption->setContentsMargins(16, 0, 16, 0);
    studyBlock->addWidget(studyCaption);
    auto* study = new PlainButton;
    // The study button is a shortcut to the instrument screen; the sidebar row for that screen
    // then becomes the checked one.
    connect(study, &QAbstractButton::clicked, this, [this] { state_.setFieldScreen(OrraFieldScreen::instrument); });
    study->setObjectName(QStringLiteral("studyButton"));
    study->setAccessibleName(QStringLiteral("Study"));
    auto* studyRow = new QHBoxLayout(study);
    studyRow->setContentsMargins(16, 10, 16, 10);
    studyRow->setSpacing(10);
    auto* tile = new RoundedBox(Color::orraStudioIndigo().withAlpha(0.15), 6);
    tile->setFixedSize(28, 28);
    auto* tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(new SymbolView("folder.fill", 28, 12, QFont::Normal, Color::orraStudioIndigo()), 0, Qt::AlignCenter);
    studyRow->addWidget(tile);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Left empty here; syncStudy fills it and the count below. Word wrap lets a long title take
    // several lines.
    studyTitle_ = new KitLabel(QString(), kitFont(13, QFont::DemiBold), TextStyle::primary);
    studyTitle_->setWordWrap(true);
    studyCount_ = new KitLabel(QString(), kitFont(11), TextStyle::secondary);
    texts->addWidget(studyTitle_);
    texts->addWidget(studyCount_);
    studyRow->addLayout(texts, 1);
    studyRow->addWidget(new SymbolView("chevron.right", 12, 10, QFont::DemiBold, Color::studioLine()));
    study->setMinimumHeight(56);
    studyBlock->addWidget(study);
    column->addLayout(studyBlock);

    auto* workspaceCaption = caption(QStringLiteral("WORKSPACE"), 10);
    workspaceCaption->setContentsMargins(16, 0, 16, 0);
    column->addWidget(workspaceCaption);
    sidebarRows_ = new QWidget;
    auto* rows = new QVBoxLayout(sidebarRows_);
    rows->setContentsMargins(8, 0, 8, 0);
    rows->setSpacing(2);
    std::vector<QAbstractButton*> buttons;
    // One row per screen, in the order allCases gives. The rows are the only items in this layout,
    // which showScreen relies on when it casts each item.
    for (OrraFieldScreen screen : vantrel::allCases<OrraFieldScreen>()) {
        auto* row = new SidebarRow(screen);
        connect(row, &QAbstractButton::clicked, this, [this, screen] { state_.setFieldScreen(screen); });
        rows->addWidget(row);
        buttons.push_back(row);
    }
    // Tab enters the list at the screen in view; the arrows walk it.
    screenFocus_ = new FocusGroup(Qt::Vertical, this);
    screenFocus_->setButtons(buttons);
    column->addWidget(sidebarRows_);
    // The stretch keeps the title, study block and rows packed at the top of the sidebar.
    column->addStretch();
    return bar;
}

QWidget* OrraFieldStudioShellView::hero() {
    // Kept as a member so showScreen can hide the band on the instrument screen.
    hero_ = new HeroBand;
    useSurfacePalette(hero_);
    auto* row = new QHBoxLayout(hero_);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->addWidget(new KitLabel(QStringLiteral("V6 FIELD STUDIO"), kitFont(11, QFont::Bold), Color::orraStudioIndigo()));
    texts->addWidget(new KitLabel(QStringLiteral("Collect data inside Orra Desktop"), kitFont(24, QFont::Bold), TextStyle::primary));
    auto* note = new KitLabel(QStringLiteral("Use this when the desktop needs to do what the iPad Zarav Adazer does: set up "
                                             "the study, collect cases, save a portable field package, then continue analysis "
                                             "here or on iPad."),
                              kitFont(14), TextStyle::secondary);
    note->setWordWrap(true);
    note->setMaximumWidth(560);
    texts->addWidget(note);
    row->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* back = new StudioButton(QStringLiteral("Back to studies"), ButtonStyle::bordered);
    // Leaving takes three steps: switch the field studio off, then point the studio's selection
    // and pipeline at their start.
    connect(back, &QPushButton::clicked, this, [this] {
        state_.setFieldStudioActive(false);
        state_.setSelection(OrraStudioScreen::start);
        state_.goToPipelineStep(OrraPipelineStepID::start);
    });
    auto* open = new StudioButton(QStringLiteral("Open package"), ButtonStyle::bordered);
    connect(open, &QPushButton::clicked, this, [this] { state_.openFieldPackage(); });
    auto* save = new StudioButton(QStringLiteral("Save package"), ButtonStyle::borderedProminent, {}, Color::orraStudioIndigo());
    connect(save, &QPushButton::clicked, this, [this] { state_.saveFieldPackage(); });
    buttons->addWidget(back);
    buttons->addWidget(open);
    buttons->addWidget(save);
    row->addLayout(buttons);
    // Top alignment keeps the buttons level with the first text line when the note wraps onto
    // several lines.
    row->setAlignment(buttons, Qt::AlignTop);
    return hero_;
}

QWidget* OrraFieldStudioShellView::caseBar() {
    caseBar_ = new RuledBar(Color::surface(), false);
    useSurfacePalette(caseBar_);
    auto* row = new QHBoxLayout(caseBar_);
    row->setContentsMargins(24, 12, 24, 12);
    row->setSpacing(12);
    row->addWidget(caption(QStringLiteral("CASE"), 11));
    casePicker_ = new QComboBox;
    casePicker_->setObjectName(QStringLiteral("casePicker"));
    casePicker_->setAccessibleName(QStringLiteral("Case"));
    casePicker_->setFixedWidth(180);
    // activated fires only on a user's pick, not when syncPicker sets the combo box. Each item's
    // data is a case index as text, "-1" for the placeholder: picking the third case passes 2.
    connect(casePicker_, &QComboBox::activated, this, [this](int index) {
        state_.selectFieldCase(casePicker_->itemData(index).toString().toLongLong());
        syncCaseBar(); // "Select a case" is refused: the picker shows the active case again
    });
    row->addWidget(casePicker_);
    auto* add = new StudioButton(QStringLiteral("+ Add case"), ButtonStyle::bordered);
    connect(add, &QPushButton::clicked, this, [this] { state_.addFieldCase(); });
    // Kept so showScreen can show the add button on the cases screen only.
    addCase_ = add;
    row->addWidget(add);
    row->addStretch();
    caseTotal_ = new KitLabel(QString(), kitFont(12), TextStyle::secondary);
    row->addWidget(caseTotal_);
    return caseBar_;
}

QWidget* OrraFieldStudioShellView::banner() {
    // Starts green; syncBanner hides it when there is no message and re-colours it for failures.
    banner_ = new RoundedBox(SystemColor::green().withAlpha(0.12), 0);
    auto* row = new QHBoxLayout(banner_);
    row->setContentsMargins(16, 12, 16, 12);
    bannerText_ = new KitLabel(QString(), kitFont(12, QFont::DemiBold), kSuccessText);
    bannerText_->setObjectName(QStringLiteral("fieldStatusBanner"));
    bannerText_->setWordWrap(true);
    row->addWidget(bannerText_, 1);
    return banner_;
}

QWidget* OrraFieldStudioShellView::footer() {
    auto* bar = new RuledBar(Color::surface(), true);
    useSurfacePalette(bar);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(8);
    row->addStretch();
    row->addWidget(new SymbolView("waveform.path.ecg", 16, 14, QFont::Normal, SystemColor::red()));
    row->addWidget(new KitLabel(QStringLiteral("Vantrel"), kitFont(14, QFont::Bold), TextStyle::primary));
    row->addStretch();
    return bar;
}

// Runs on every field screen change. It checks the matching sidebar row, sets which bars show, and
// swaps in a new content widget for the screen.
void OrraFieldStudioShellView::showScreen() {
    const OrraFieldScreen screen = state_.fieldScreen();
    // The rows are the list's only items (findChildren cannot tell a row apart: it has no meta-object of its own).
    for (int i = 0; i < sidebarRows_->layout()->count(); ++i) {
        // The cast assumes every layout item is a SidebarRow widget; a spacer or stretch added to
        // this layout would break it.
        auto* row = static_cast<SidebarRow*>(sidebarRows_->layout()->itemAt(i)->widget());
        row->setChosen(row->screen() == screen);
        // Moves the focus group's current item to the shown screen, so Tab enters the list at that
        // row.
        if (row->screen() == screen) screenFocus_->setCurrent(row);
    }
    // Visibility by screen: instrument hides the hero and the case bar, analyze hides only the
    // case bar, and "+ Add case" shows only on the cases screen.
    hero_->setVisible(screen != OrraFieldScreen::instrument);
    caseBar_->setVisible(screen != OrraFieldScreen::instrument && screen != OrraFieldScreen::analyze);
    addCase_->setVisible(screen == OrraFieldScreen::cases);

    // content_ is null on the first call, from the constructor, so there is nothing to remove
    // then.
    if (content_) {
        // The old screen no longer follows the state's changes while it waits to be deleted.
        state_.disconnect(content_);
        content_->hide();
        // Unparenting takes the old widget out of the layout at once, so the new content fills the
        // slot alone; deleteLater leaves the deletion to the event loop.
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    // Each case assigns content_, and the two lines after the switch use it.
    switch (screen) {
    case OrraFieldScreen::instrument:
        // The three type keys are the ones typeLabel gives readable names; the four strings are
        // the disposition choices offered by the instrument view.
        content_ = new OrraFieldInstrumentView(state_, {"likert", "choice", "numeric"},
                                               {"Explains", "Expands", "Illustrates", "Challenges"});
        break;
    case OrraFieldScreen::cases: content_ = new OrraFieldCasesView(state_); break;
    case OrraFieldScreen::consent: content_ = new OrraFieldConsentView(state_); break;
    case OrraFieldScreen::collect: content_ = new OrraFieldCollectView(state_); break;
    case OrraFieldScreen::fieldNotes: content_ = new OrraFieldNotesView(state_); break;
    case OrraFieldScreen::artifacts: content_ = new OrraFieldArtifactsView(state_); break;
    case OrraFieldScreen::integrate: content_ = new OrraFieldIntegrateView(state_); break;
    case OrraFieldScreen::analyze: content_ = new OrraFieldAnalyzeView(state_); break;
    }
    content_->setObjectName(qs(std::string("fieldContent:") + std::string(rawValue(screen))));
    contentSlot_->addWidget(content_);
}

// The sidebar summary: the study's title, and its case count put into words by countText with
// "case" and "cases".
void OrraFieldStudioShellView::syncStudy() {
    const OrraFieldWorkspace& w = state_.fieldWorkspaceStorage();
    studyTitle_->setText(qs(w.study.title));
    studyCount_->setText(countText(static_cast<std::int64_t>(w.cases.size()), "case", "cases"));
}

void OrraFieldStudioShellView::syncCaseBar() {
    const OrraFieldWorkspace& w = state_.fieldWorkspaceStorage();
    // The index counts as active only when it lies in range. With 3 cases, an index of 3 or -1
    // gives -1, which selects the "Select a case" placeholder.
    const bool active = w.activeCaseIndex >= 0 && static_cast<std::uint64_t>(w.activeCaseIndex) < w.cases.size();
    const QString selected = QString::number(active ? w.activeCaseIndex : -1);
    // Most changes (a keystroke in a case) leave the case list as it was.
    const bool sameCases = std::equal(w.cases.begin(), w.cases.end(), shownCaseIDs_.begin(), shownCaseIDs_.end(),
                                      [](const OrraFieldCase& c, const std::string& id) { return c.id == id; });
    // Skipping the rebuild when neither the list nor the selection changed also leaves the total
    // label alone, which is fine because the total depends only on the list.
    if (sameCases && casePicker_->currentData().toString() == selected) return;
    // The placeholder always comes first, so the case at index i sits at picker row i + 1 with
    // data i.
    std::vector<std::pair<QString, QString>> options = {{QStringLiteral("Select a case"), QStringLiteral("-1")}};
    shownCaseIDs_.clear();
    for (std::size_t i = 0; i < w.cases.size(); ++i) {
        // The shown text is the case's id and the data its index. shownCaseIDs_ records the ids so
        // the next call can spot an unchanged list.
        options.emplace_back(qs(w.cases[i].id), QString::number(i));
        shownCaseIDs_.push_back(w.cases[i].id);
    }
    syncPicker(casePicker_, options, selected);
    caseTotal_->setText(qs(std::to_string(w.cases.size()) + " total"));
}

// Shows the state's status message, and hides the banner when there is none.
void OrraFieldStudioShellView::syncBanner() {
    const auto& message = state_.fieldStatusMessage();
    banner_->setVisible(message.has_value());
    // With no message the text is cleared too, so stale text never appears when the banner shows
    // again.
    bannerText_->setText(message ? qs(*message) : QString());
    // A failure, or something left out, is red; a success green.
    const bool failure = state_.fieldStatusIsFailure();
    // The fill keeps the same 12% opacity in both colours, and the text tint changes with it, so
    // the text stays dark on its own colour.
    banner_->setFill((failure ? SystemColor::red() : SystemColor::green()).withAlpha(0.12));
    bannerText_->setTint(failure ? kFailureText : kSuccessText);
}

} // namespace orra
