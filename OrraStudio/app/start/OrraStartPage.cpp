#include "OrraStudio/app/start/OrraStartPage.hpp"

#include "OrraStudio/app/start/StartPageComponents.hpp"

#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelFormat/OrraStatFormat.hpp"
#include "VantrelUI/icons/SymbolImage.hpp"
#include "VantrelUI/kit/Appearance.hpp"
#include "VantrelUI/kit/FocusRing.hpp"
#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/StudioColor.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextOption>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orra {

namespace {

QString count(std::size_t value) {
    return QString::fromStdString(OrraStatFormat::number(static_cast<double>(value), 0));
}

QString pathText(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// A plain widget that paints one fill colour token, resolved when drawn.
class Fill : public QWidget {
public:
    explicit Fill(const StudioColor& colour, QWidget* parent = nullptr) : QWidget(parent), colour_(colour) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), colour_.resolved(*this));
    }

private:
    StudioColor colour_;
};

// A row in a rounded rectangle: fill and optional outline, in tokens.
class OutlinedBox : public QWidget {
public:
    OutlinedBox(const StudioColor& fill, std::optional<StudioColor> stroke, double radius, QWidget* parent = nullptr)
        : QWidget(parent), fill_(fill), stroke_(std::move(stroke)), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
        painter.fillPath(path, fill_.resolved(*this));
        if (stroke_) painter.strokePath(path, QPen(stroke_->resolved(*this), 1));
    }

private:
    StudioColor fill_;
    std::optional<StudioColor> stroke_;
    double radius_;
};

// A path on at most two lines; a longer one loses its middle.
class FolderText : public QWidget {
public:
    FolderText(QString text, QWidget* parent = nullptr) : QWidget(parent), text_(std::move(text)) {
        setFont(startpage::startFont(14));
        setAccessibleName(accessibleText(text_));
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const QFontMetrics metrics(font());
        return metrics.lineSpacing() * (metrics.horizontalAdvance(text_) > width ? 2 : 1);
    }
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }
    QSize minimumSizeHint() const override { return {40, QFontMetrics(font()).lineSpacing()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        // Two lines' worth, less a little for the break between them.
        const int budget = std::max(1, 2 * width() - 3 * metrics.averageCharWidth());
        const QString shown = metrics.elidedText(text_, Qt::ElideMiddle, budget);
        QTextOption option(Qt::AlignLeft | Qt::AlignTop);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        painter.setPen(foreground(TextStyle::secondary, palette()));
        painter.drawText(QRectF(rect()), shown, option);
    }

private:
    QString text_;
};

} // namespace

namespace startpage {

// A mode button of the sidebar: symbol and label, indigo when selected.
class SidebarButton : public QAbstractButton {
public:
    SidebarButton(OrraStartMode mode, QWidget* parent = nullptr) : QAbstractButton(parent), mode_(mode) {
        setText(qs(std::string(label(mode))));
        setObjectName(QStringLiteral("startMode_") + qs(std::string(rawValue(mode))));
        setProperty("highlighted", false);
        setFont(startpage::startFont(14));
        setCursor(Qt::PointingHandCursor);
        // The buttons lie 2 points apart: the ring follows the button's own
        // rounded edge, inside it, clear of the highlighted neighbour.
        setFocusRingShape(*this, 4, QMargins(4, 4, 4, 4));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    OrraStartMode mode() const { return mode_; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) {
        if (highlighted_ == highlighted) return;
        highlighted_ = highlighted;
        setProperty("highlighted", highlighted);
        update();
    }
    QSize sizeHint() const override {
        return {10 + 17 + 11 + fontMetrics().horizontalAdvance(text()) + 10, 8 + std::max(17, fontMetrics().height()) + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (highlighted_) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 8, 8);
            painter.fillPath(path, Color::orraStudioIndigo().resolved(*this));
        }
        const QColor ink = highlighted_ ? QColor(Qt::white) : foreground(TextStyle::primary, palette());
        const QPixmap symbolImage = symbols::pixmap(symbol(mode_), 16, QFont::Medium, ink, devicePixelRatioF());
        const int y = (height() - 16) / 2;
        painter.drawPixmap(10 + (17 - 16) / 2, y, symbolImage);
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(QRect(10 + 17 + 11, 0, width() - 38 - 10, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(text(), Qt::ElideRight, width() - 48));
    }

private:
    OrraStartMode mode_;
    bool highlighted_ = false;
};

// A recent project of the sidebar: name over the relative modification text.
// A click selects it, a double click opens it.
class RecentRow : public QAbstractButton {
public:
    RecentRow(std::filesystem::path url, QString modified, std::function<void()> open, QWidget* parent = nullptr)
        : QAbstractButton(parent), url_(std::move(url)), open_(std::move(open)) {
        setLiteralButtonText(*this, qs(projectName(url_)));
        setObjectName(QStringLiteral("startRecentRow"));
        setProperty("highlighted", false);
        setModifiedText(std::move(modified));
        setCursor(Qt::PointingHandCursor);
        setFocusRingShape(*this, 8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    const std::filesystem::path& url() const { return url_; }
    void setModifiedText(QString modified) {
        if (modified == modified_) return;
        modified_ = std::move(modified);
        setProperty("modified", modified_);
        update();
    }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) {
        if (highlighted_ == highlighted) return;
        highlighted_ = highlighted;
        setProperty("highlighted", highlighted);
        update();
    }
    QSize sizeHint() const override {
        return {120, 8 + QFontMetrics(startpage::startFont(13)).height() + 2 + QFontMetrics(startpage::startFont(11)).height() + 8};
    }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return QAbstractButton::mouseDoubleClickEvent(event);
        event->accept();
        // Opening replaces the page: the row goes once the event has returned.
        if (open_) QMetaObject::invokeMethod(this, open_, Qt::QueuedConnection);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The soft fill is light in both appearances: text on it takes the light colours.
        bool darkText = isDarkAppearance(palette());
        if (highlighted_) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 8, 8);
            const QColor fill = Color::orraStudioIndigoSoft().resolved(*this);
            painter.fillPath(path, fill);
            darkText = fill.lightness() < 128;
        }
        const int textWidth = width() - 24;
        const QFont nameFont = startpage::startFont(13, highlighted_ ? QFont::Medium : QFont::Normal);
        const QFont dateFont = startpage::startFont(11);
        const QFontMetrics nameMetrics(nameFont);
        const QFontMetrics dateMetrics(dateFont);
        painter.setFont(nameFont);
        painter.setPen(foreground(TextStyle::primary, darkText));
        painter.drawText(QRect(12, 8, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         nameMetrics.elidedText(text(), Qt::ElideRight, textWidth));
        painter.setFont(dateFont);
        painter.setPen(foreground(TextStyle::secondary, darkText));
        painter.drawText(QRect(12, 8 + nameMetrics.height() + 2, textWidth, dateMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, dateMetrics.elidedText(modified_, Qt::ElideRight, textWidth));
    }

private:
    std::filesystem::path url_;
    std::function<void()> open_;
    QString modified_;
    bool highlighted_ = false;
};

} // namespace startpage

using namespace startpage;

OrraStartPage::OrraStartPage(OrraStudioState& state, QWidget* parent)
    : QWidget(parent), state_(state), clock_([] { return std::chrono::system_clock::now(); }) {
    setObjectName(QStringLiteral("OrraStartPage"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(buildSidebar());
    auto* divider = new Fill(Color::studioLine());
    divider->setFixedWidth(1);
    row->addWidget(divider);
    auto* main = new QWidget;
    main->setObjectName(QStringLiteral("startMainPanel"));
    mainLayout_ = new QVBoxLayout(main);
    mainLayout_->setContentsMargins(0, 0, 0, 0);
    mainLayout_->setSpacing(0);
    row->addWidget(main, 1);
    page->addLayout(row, 1);

    page->addWidget(new VantrelStartBrandStrip);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    mono.setWeight(QFont::DemiBold);
    auto* versionLine = new KitLabel(QStringLiteral("Orra Studio ") + QString::fromLatin1(version), mono,
                                     TextStyle::tertiary);
    versionLine->setObjectName(QStringLiteral("startVersionLine"));
    versionLine->setAlignment(Qt::AlignCenter);
    versionLine->setContentsMargins(0, 0, 0, 8);
    page->addWidget(versionLine);

    connect(&state_, &OrraStudioState::recentProjectsChanged, this, [this] {
        // A project that left the list (it could not be found) is no longer
        // the selection, and no other project takes its place until the user
        // picks one: an Open pressed again must not open another project.
        const auto& recents = state_.recentProjects();
        if (selectedRecent_ && std::find(recents.begin(), recents.end(), *selectedRecent_) == recents.end()) {
            selectedRecent_.reset();
            recentPickNeeded_ = true;
        }
        rebuildRecentRows();
        if (mode_ == OrraStartMode::open) {
            rebuildOpenGroups();
        } else if (mode_ == OrraStartMode::recent) {
            rebuildPanel();
        }
    });
    connect(&state_, &OrraStudioState::importErrorChanged, this, &OrraStartPage::rebuildBanner);
    for (auto signal : {&OrraStudioState::datasetChanged, &OrraStudioState::manifestChanged,
                        &OrraStudioState::projectURLChanged}) {
        connect(&state_, signal, this, [this] {
            if (mode_ == OrraStartMode::home || mode_ == OrraStartMode::recent) rebuildPanel();
        });
    }

    rebuildPanel();
    // The page is made anew each time it comes on screen.
    appear();
    syncSidebarHighlight();
}

void OrraStartPage::setClock(Clock clock) {
    clock_ = clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); });
    rebuildRecentRows();
    rebuildPanel();
}

void OrraStartPage::appear() {
    refreshRecentAges();
    if (!selectedRecent_ && !recentPickNeeded_ && !state_.recentProjects().empty()) {
        selectedRecent_ = state_.recentProjects().front();
        syncSidebarHighlight();
        if (mode_ == OrraStartMode::open) rebuildOpenGroups();
    }
}

void OrraStartPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Color::studioBackground().resolved(*this));
}

void OrraStartPage::setMode(OrraStartMode mode) {
    const bool changed = mode_ != mode;
    mode_ = mode;
    syncSidebarHighlight();
    if (changed) rebuildPanel();
}

void OrraStartPage::selectRecent(const std::filesystem::path& url) {
    selectedRecent_ = url;
    recentPickNeeded_ = false;
    syncSidebarHighlight();
}

// ---- sidebar ----

QWidget* OrraStartPage::buildSidebar() {
    auto* sidebar = new Fill(Color::studioSidebar());
    sidebar->setObjectName(QStringLiteral("startSidebar"));
    sidebar->setMinimumWidth(220);
    sidebar->setMaximumWidth(280);
    sidebar->setFixedWidth(260);
    auto* stack = new QVBoxLayout(sidebar);
    stack->setContentsMargins(12, 20, 12, 20);
    stack->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(10, 4, 10, 20);
    header->setSpacing(10);
    header->addWidget(new OrraBrandMark(40));
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(new KitLabel(QStringLiteral("Orra Studio"), startpage::startFont(15, QFont::DemiBold), TextStyle::primary));
    names->addWidget(new KitLabel(QStringLiteral("Mixed methods"), startpage::startFont(11), TextStyle::secondary));
    header->addLayout(names, 1);
    stack->addLayout(header);

    for (OrraStartMode mode : sidebarStartModes()) {
        auto* button = new SidebarButton(mode);
        connect(button, &QAbstractButton::clicked, this, [this, mode] { setMode(mode); });
        modeButtons_.push_back(button);
        stack->addWidget(button);
        stack->addSpacing(2);
    }

    stack->addSpacing(14);
    auto* divider = new Fill(Color::studioLine());
    divider->setFixedHeight(1);
    auto* dividerRow = new QHBoxLayout;
    dividerRow->setContentsMargins(6, 0, 6, 0);
    dividerRow->addWidget(divider);
    stack->addLayout(dividerRow);
    stack->addSpacing(16);

    auto* caption = new KitLabel(QStringLiteral("RECENT"), startpage::startFont(11, QFont::Bold), TextStyle::secondary);
    caption->setContentsMargins(12, 0, 12, 8);
    stack->addWidget(caption);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("startRecentList"));
    scroll->setAccessibleName(QStringLiteral("Recent"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    styleScrollIndicators(scroll);
    auto* rows = new QWidget;
    rows->setAutoFillBackground(false);
    recentRowsLayout_ = new QVBoxLayout(rows);
    recentRowsLayout_->setContentsMargins(0, 0, 0, 0);
    recentRowsLayout_->setSpacing(2);
    recentRowsLayout_->addStretch(1);
    scroll->setWidget(rows);
    rows->setAutoFillBackground(false); // setWidget turned it on
    stack->addWidget(scroll, 1);

    rebuildRecentRows();
    return sidebar;
}

void OrraStartPage::rebuildRecentRows() {
    if (recentRowsLayout_ == nullptr) return;
    for (RecentRow* row : recentRows_) {
        row->hide();
        row->deleteLater();
    }
    recentRows_.clear();
    const auto& recents = state_.recentProjects();
    const std::size_t shown = std::min<std::size_t>(recents.size(), 6);
    for (std::size_t index = 0; index < shown; ++index) {
        const auto url = recents[index];
        auto* row = new RecentRow(url, qs(relativeModified(url, now())), [this, url] { openRecent(url); });
        connect(row, &QAbstractButton::clicked, this, [this, url] {
            setMode(OrraStartMode::recent);
            selectRecent(url);
            rebuildPanel();
        });
        recentRowsLayout_->insertWidget(static_cast<int>(index), row);
        recentRows_.push_back(row);
    }
    syncSidebarHighlight();
}

void OrraStartPage::refreshRecentAges() {
    // A row tells its project's age as of now, not as of when it was made.
    for (RecentRow* row : recentRows_) row->setModifiedText(qs(relativeModified(row->url(), now())));
}

void OrraStartPage::syncSidebarHighlight() {
    for (SidebarButton* button : modeButtons_) button->setHighlighted(button->mode() == mode_);
    for (RecentRow* row : recentRows_) {
        row->setHighlighted(mode_ == OrraStartMode::recent && selectedRecent_ == row->url());
    }
}

// ---- main panel ----

void OrraStartPage::rebuildBanner() {
    if (banner_) {
        banner_->hide();
        banner_->deleteLater();
    }
    const auto& message = state_.importError();
    if (!message || mode_ == OrraStartMode::home) return;

    auto* outer = new QWidget;
    outer->setObjectName(QStringLiteral("importErrorBanner"));
    auto* outerLayout = new QVBoxLayout(outer);
    outerLayout->setContentsMargins(28, 16, 28, 0);
    auto* box = new OutlinedBox(SystemColor::orange().withAlpha(0.08), std::nullopt, 12);
    outerLayout->addWidget(box);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    row->addWidget(new SymbolView("exclamationmark.triangle.fill", 18, 16, QFont::DemiBold, SystemColor::orange()), 0,
                   Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(new KitLabel(QStringLiteral("Import issue"), startpage::startFont(13, QFont::DemiBold), TextStyle::primary));
    auto* messageLabel = new KitLabel(qs(*message), startpage::startFont(13), TextStyle::secondary);
    messageLabel->setObjectName(QStringLiteral("importErrorMessage"));
    texts->addWidget(messageLabel);
    row->addLayout(texts, 1);
    auto* retry = new StudioButton(QStringLiteral("Try again"), ButtonStyle::bordered);
    connect(retry, &QAbstractButton::clicked, this, [this] { state_.importData(); });
    row->addWidget(retry, 0, Qt::AlignTop);
    mainLayout_->insertWidget(0, outer);
    banner_ = outer;
}

void OrraStartPage::replacePanel(QWidget* panel) {
    if (panel_) {
        panel_->hide();
        panel_->deleteLater();
    }
    panel_ = panel;
    mainLayout_->addWidget(panel, 1);
}

QWidget* OrraStartPage::inScrollArea(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setAccessibleName(QStringLiteral("Start page"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    styleScrollIndicators(scroll);
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turned it on
    return scroll;
}

void OrraStartPage::rebuildPanel() {
    if (mainLayout_ == nullptr) return;
    refreshRecentAges();
    openGroupsHost_ = nullptr;
    switch (mode_) {
    case OrraStartMode::home: replacePanel(buildHome()); break;
    case OrraStartMode::newProject: replacePanel(inScrollArea(buildNewProjectPanel())); break;
    case OrraStartMode::open: replacePanel(inScrollArea(buildOpenProjectPanel())); break;
    case OrraStartMode::importData:
    case OrraStartMode::vantrel:
    case OrraStartMode::ipad: replacePanel(inScrollArea(buildImportDataPanel())); break;
    case OrraStartMode::field:
        replacePanel(buildImportPanel(
            QStringLiteral("New Field Study"),
            QStringLiteral("Create a new Orra project and open Zarav Adazer: build the instrument, collect cases, then "
                           "save a .vorrafield package for iPad or continue analysis here."),
            [this] { state_.startNewFieldStudy(); }));
        break;
    case OrraStartMode::recent: replacePanel(buildRecentDetailPanel()); break;
    }
    rebuildBanner();
}

// ---- home ----

QWidget* OrraStartPage::buildHome() {
    auto* home = new QWidget;
    home->setObjectName(QStringLiteral("startHomePanel"));
    auto* stack = new QVBoxLayout(home);
    stack->setContentsMargins(48, 48, 48, 48);
    stack->setSpacing(0);
    stack->addStretch(1);
    stack->addWidget(new OrraBrandMark(96), 0, Qt::AlignHCenter);
    auto* welcome = new KitLabel(QStringLiteral("Welcome to Orra Studio"), startpage::startFont(32, QFont::DemiBold), TextStyle::primary);
    welcome->setAlignment(Qt::AlignCenter);
    welcome->setContentsMargins(0, 28, 0, 0);
    stack->addWidget(welcome, 0, Qt::AlignHCenter);
    auto* lead = new KitLabel(QStringLiteral("Mixed methods on this computer. Choose an option from the sidebar to begin."),
                              startpage::startFont(17), TextStyle::secondary);
    lead->setAlignment(Qt::AlignCenter);
    lead->setMaximumWidth(480);
    lead->setContentsMargins(0, 8, 0, 0);
    stack->addWidget(lead, 0, Qt::AlignHCenter);
    if (state_.hasOpenProject() && !state_.dataset().headers.empty()) {
        stack->addWidget(buildDatasetBar(), 0, Qt::AlignHCenter);
    }
    auto* bullets = new QWidget;
    bullets->setFixedWidth(420);
    auto* bulletStack = new QVBoxLayout(bullets);
    bulletStack->setContentsMargins(0, 32, 0, 0);
    bulletStack->setSpacing(10);
    for (const char* text : {"New Project: start a quant + qual + integration workspace",
                             "Import Data: upload a file, download from Vantrel, or open a .vorrafield package from iPad",
                             "New Field Study: build an instrument and hand off to iPad or continue on this computer"}) {
        auto* bullet = new QHBoxLayout;
        bullet->setSpacing(10);
        auto* dot = new KitLabel(QString(QChar(0x00B7)), startpage::startFont(14), TextStyle::tertiary);
        dot->setWordWrap(false);
        bullet->addWidget(dot, 0, Qt::AlignTop);
        bullet->addWidget(new KitLabel(QString::fromUtf8(text), startpage::startFont(14), TextStyle::secondary), 1);
        bulletStack->addLayout(bullet);
    }
    // Wrapped bullets take their full height at the fixed width.
    bullets->setMinimumHeight(bulletStack->heightForWidth(420));
    stack->addWidget(bullets, 0, Qt::AlignHCenter);
    stack->addStretch(1);
    return home;
}

QWidget* OrraStartPage::buildDatasetBar() {
    auto* outer = new QWidget;
    outer->setObjectName(QStringLiteral("datasetLinkedBar"));
    outer->setMaximumWidth(560);
    outer->setMinimumWidth(420);
    auto* outerLayout = new QVBoxLayout(outer);
    outerLayout->setContentsMargins(0, 24, 0, 0);
    const StudioColor& green = SystemColor::green();
    auto* box = new OutlinedBox(green.withAlpha(0.08), green.withAlpha(0.2), 12);
    outerLayout->addWidget(box);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    auto* dot = new OutlinedBox(green, std::nullopt, 4);
    dot->setFixedSize(8, 8);
    row->addWidget(dot);
    auto* linked = new KitLabel(QStringLiteral("DATASET LINKED"), startpage::startFont(11, QFont::Bold), green.withAlpha(0.85));
    linked->setWordWrap(false);
    row->addWidget(linked);
    auto* title = new KitLabel(qs(startpage::datasetTitle(state_.dataset().name, state_.manifest())),
                               startpage::startFont(14, QFont::DemiBold), TextStyle::primary);
    title->setObjectName(QStringLiteral("datasetTitle"));
    title->setWordWrap(false);
    row->addWidget(title);
    row->addStretch(1);
    row->addSpacing(8);
    auto* next = new StudioButton(QStringLiteral("Continue →"), ButtonStyle::borderedProminent, {},
                                  Color::orraStudioIndigo());
    connect(next, &QAbstractButton::clicked, this, [this] { continueWithDataset(); });
    row->addWidget(next);
    return outer;
}

void OrraStartPage::continueWithDataset() {
    if (!state_.manifest() || !state_.manifest()->design) state_.setStudyDesign(OrraStudyDesign::explanatory);
    state_.goToPipelineStep(OrraPipelineStepID::dataQuality);
}

// ---- new project ----

QWidget* OrraStartPage::buildNewProjectPanel() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("startNewProjectPanel"));
    auto* stack = new QVBoxLayout(panel);
    stack->setContentsMargins(44, 34, 44, 0);
    stack->setSpacing(0);
    stack->addWidget(new OrraPanelTitle(QStringLiteral("New Project"),
                                    QStringLiteral("Import a dataset or open a mixed-methods workspace on this computer.")));
    stack->addSpacing(24);
    auto* top = new QHBoxLayout;
    top->setSpacing(20);
    top->addWidget(new OrraDropZonePanel(
                       QStringLiteral("Drop a dataset to start"),
                       QString::fromStdString(vantrel::SpreadsheetImporter::readableFormats()),
                       [this](const std::filesystem::path& url) { importDropped(url); },
                       [this] { state_.importData(); }),
                   1, Qt::AlignTop);
    auto* hero = new OrraHeroCard(
        QStringLiteral("Get started"), QStringLiteral("Two ways into a mixed-methods project"),
        {{QStringLiteral("Bring your dataset"),
          QStringLiteral("quant, qual, or both. Orra Studio maps strands automatically.")},
         {QStringLiteral("Or build in the field"),
          QStringLiteral("create an instrument in Zarav Adazer and collect on iPad.")},
         {QStringLiteral("Save as .vorra"),
          QStringLiteral("quant, qual, integration, and report stay in one package.")}});
    hero->setMaximumWidth(340);
    top->addWidget(hero, 1, Qt::AlignTop);
    stack->addLayout(top);
    stack->addSpacing(22);
    stack->addWidget(new OrraOrDivider(QStringLiteral("or start another way")));
    stack->addSpacing(14);

    auto* actions = new QGridLayout;
    actions->setHorizontalSpacing(14);
    actions->setVerticalSpacing(14);
    int column = 0;
    for (const auto& action : OrraNewProjectAction::all()) {
        actions->addWidget(new OrraNewProjectActionCard(action, [this, action] { performNewProjectAction(action); }), 0,
                           column);
        actions->setColumnStretch(column, 1);
        ++column;
    }
    stack->addLayout(actions);

    stack->addWidget(new OrraSectionLabel(QStringLiteral("Templates")));
    auto* templates = new QGridLayout;
    templates->setHorizontalSpacing(14);
    templates->setVerticalSpacing(14);
    column = 0;
    for (const auto& projectTemplate : OrraProjectTemplate::all()) {
        templates->addWidget(
            new OrraProjectTemplateCard(projectTemplate, [this, projectTemplate] { startFromTemplate(projectTemplate); }),
            0, column);
        templates->setColumnStretch(column, 1);
        ++column;
    }
    stack->addLayout(templates);
    stack->addSpacing(28);
    stack->addStretch(1);
    return panel;
}

void OrraStartPage::performNewProjectAction(const OrraNewProjectAction& action) {
    if (action.id == "empty") {
        state_.newProject();
    } else if (action.id == "field") {
        state_.startNewFieldStudy();
    } else if (action.id == "ipad") {
        state_.importFieldPackage();
    } else if (action.id == "vantrel") {
        setMode(OrraStartMode::importData);
    }
}

void OrraStartPage::startFromTemplate(const OrraProjectTemplate& projectTemplate) {
    // Without a project the template's design goes into the one made for it
    // (the new project leaves the start page, so there is no second click).
    if (!state_.hasOpenProject()) state_.newProject();
    if (!state_.hasOpenProject()) return;
    state_.setStudyDesign(projectTemplate.design());
    state_.goToPipelineStep(projectTemplate.step());
}

void OrraStartPage::importDropped(const std::filesystem::path& url) {
    // Read on a worker thread; the window shows the busy cursor meanwhile.
    state_.importDataInBackground(url);
}

// ---- open project ----

QWidget* OrraStartPage::buildOpenProjectPanel() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("startOpenProjectPanel"));
    auto* stack = new QVBoxLayout(panel);
    stack->setContentsMargins(44, 34, 44, 0);
    stack->setSpacing(0);
    stack->addWidget(new OrraPanelTitle(
        QStringLiteral("Open Project"),
        QStringLiteral("Recent Orra Studio projects on this computer. Open a saved project or browse for one.")));
    stack->addSpacing(20);
    stack->addWidget(new OrraSearchBar(projectSearchQuery_, QStringLiteral("Search projects…"),
                                   [this](const QString& text) {
                                       projectSearchQuery_ = text;
                                       rebuildOpenGroups();
                                   }),
                     0, Qt::AlignLeft);
    stack->addSpacing(22);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    auto* browse = new OrraBrowseTile([this] { state_.openProject(); });
    browse->setMaximumWidth(220);
    row->addWidget(browse, 1, Qt::AlignTop);
    row->addWidget(new OrraHeroCard(QStringLiteral("Tip"), QStringLiteral("Everything in one package"),
                                {{QStringLiteral("Quant + qual together"),
                                  QStringLiteral("an Orra project holds strands, coding, and integration.")},
                                 {QStringLiteral("Reopen where you left off"),
                                  QStringLiteral("your design, Data Map, and report draft restore.")}}),
                   2, Qt::AlignTop);
    stack->addLayout(row);
    auto* groups = new QWidget;
    groups->setObjectName(QStringLiteral("openProjectGroups"));
    groups->setLayout(new QVBoxLayout);
    groups->layout()->setContentsMargins(0, 0, 0, 0);
    groups->layout()->setSpacing(0);
    stack->addWidget(groups);
    stack->addSpacing(28);
    stack->addStretch(1);
    openGroupsHost_ = groups;
    rebuildOpenGroups();
    return panel;
}

void OrraStartPage::rebuildOpenGroups() {
    if (!openGroupsHost_) return;
    auto* layout = static_cast<QVBoxLayout*>(openGroupsHost_->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const auto groups = openProjectGroups(projectSearchQuery_.toStdString(), state_.recentProjects(), now());
    if (!groups.today.empty()) {
        layout->addWidget(new OrraSectionLabel(QStringLiteral("Today")));
        layout->addWidget(buildOpenProjectGrid(groups.today));
    }
    if (!groups.earlier.empty()) {
        layout->addWidget(new OrraSectionLabel(QStringLiteral("Earlier this week")));
        layout->addWidget(buildOpenProjectGrid(groups.earlier));
    }
    if (groups.today.empty() && groups.earlier.empty()) {
        auto* none = new KitLabel(QStringLiteral("No matching projects. Use Open to browse or start a new project."),
                                  startpage::startFont(14), TextStyle::secondary);
        none->setContentsMargins(0, 12, 0, 0);
        layout->addWidget(none);
    }
}

QWidget* OrraStartPage::buildOpenProjectGrid(const std::vector<std::filesystem::path>& urls) {
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(16);
    layout->setVerticalSpacing(16);
    for (int column = 0; column < 4; ++column) layout->setColumnStretch(column, 1);
    int index = 0;
    for (const auto& url : urls) {
        auto* thumb = new OrraVORRAThumb(qs(projectName(url)), qs(relativeModified(url, now())),
                                     selectedRecent_ == url, [this, url] { openRecent(url); });
        layout->addWidget(thumb, index / 4, index % 4, Qt::AlignTop);
        ++index;
    }
    // Empty cells of the first row keep the columns the same in every grid.
    for (; index < 4; ++index) layout->addWidget(new QWidget, 0, index);
    return grid;
}

void OrraStartPage::openRecent(const std::filesystem::path& url) {
    selectRecent(url);
    rebuildOpenGroups();
    // A failure reaches the status line; the project stays selected and listed.
    state_.openProjectReportingFailure(url);
}

// ---- import ----

QWidget* OrraStartPage::buildImportDataPanel() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("startImportDataPanel"));
    auto* stack = new QVBoxLayout(panel);
    stack->setContentsMargins(28, 28, 28, 28);
    stack->setSpacing(0);
    stack->addWidget(new OrraPanelTitle(
        QStringLiteral("Import Data"),
        QStringLiteral("Bring data into Orra Studio from a file, Vantrel cloud, or iPad Zarav Adazer.")));
    stack->addSpacing(24);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(14);
    int column = 0;
    for (const auto& path : OrraImportPath::all()) {
        grid->addWidget(new OrraNewProjectActionCard(path.action, [this, path] { performImportPath(path); }), 0, column);
        grid->setColumnStretch(column, 1);
        ++column;
    }
    stack->addLayout(grid);
    stack->addStretch(1);
    return panel;
}

void OrraStartPage::performImportPath(const OrraImportPath& path) {
    if (path.id == "upload" || path.id == "vantrel") {
        state_.importData();
    } else if (path.id == "ipad") {
        state_.importFieldPackage();
    }
}

QWidget* OrraStartPage::buildImportPanel(const QString& title, const QString& body, std::function<void()> action) {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("startFieldPanel"));
    auto* stack = new QVBoxLayout(panel);
    stack->setContentsMargins(28, 28, 28, 28);
    stack->setSpacing(16);
    auto* header = new QVBoxLayout;
    header->setContentsMargins(28, 28, 28, 0);
    header->setSpacing(6);
    header->addWidget(new KitLabel(title, startpage::startFont(28, QFont::DemiBold), TextStyle::primary));
    auto* detail = new KitLabel(body, startpage::startFont(15), TextStyle::secondary);
    header->addWidget(detail);
    stack->addLayout(header);
    auto* go = new StudioButton(QStringLiteral("Continue…"), ButtonStyle::borderedProminent, {},
                                Color::orraStudioIndigo());
    connect(go, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
    stack->addWidget(go, 0, Qt::AlignLeft);
    stack->addStretch(1);
    return panel;
}

// ---- recent detail ----

QWidget* OrraStartPage::buildRecentDetailPanel() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("startRecentPanel"));
    auto* stack = new QVBoxLayout(panel);
    stack->setContentsMargins(28, 28, 28, 28);
    stack->setSpacing(16);
    std::optional<std::filesystem::path> subject = selectedRecent_;
    if (!subject && !recentPickNeeded_ && !state_.recentProjects().empty()) subject = state_.recentProjects().front();
    if (!subject) {
        stack->addWidget(new KitLabel(QStringLiteral("No recent project selected"), startpage::startFont(13), TextStyle::secondary));
    } else {
        stack->addWidget(new KitLabel(qs(projectName(*subject)), startpage::startFont(28, QFont::DemiBold), TextStyle::primary));
        auto* folder = new FolderText(pathText(std::filesystem::path(projectFolder(*subject))));
        folder->setObjectName(QStringLiteral("recentFolder"));
        stack->addWidget(folder);
        const auto& dataset = state_.dataset();
        if (state_.hasOpenProject() && state_.projectURL() == subject && dataset.columnCount() > 0) {
            auto* stats = new QHBoxLayout;
            stats->setContentsMargins(0, 8, 0, 0);
            stats->setSpacing(24);
            stats->addWidget(orraStartStat(QStringLiteral("Cases"), count(dataset.rowCount())));
            stats->addWidget(orraStartStat(QStringLiteral("Variables"), count(dataset.columnCount())));
            stats->addStretch(1);
            stack->addLayout(stats);
        }
        auto* open = new StudioButton(QStringLiteral("Open"), ButtonStyle::borderedProminent, "folder",
                                      Color::orraStudioIndigo());
        connect(open, &QAbstractButton::clicked, this, [this, url = *subject] { openRecent(url); });
        stack->addWidget(open, 0, Qt::AlignLeft);
    }
    stack->addStretch(1);
    return panel;
}

} // namespace orra
