#include "OrraStudio/app/report/OrraReportView.hpp"

#include "OrraStudio/app/report/OrraReportControls.hpp"
#include "OrraStudio/app/common/SetupScreenParts.hpp"
#include "OrraStudio/app/quant/QuantScreenParts.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/GrowingTextField.hpp"
#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/LineField.hpp"
#include "VantrelUI/kit/OrraSwitch.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/StudioComponents.hpp"
#include "VantrelUI/kit/StudioDesign.hpp"

#include "VantrelCore/support/NumberText.hpp"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <exception>

namespace orra {

namespace {

const QString kNoPreview = QStringLiteral("Open a project with data to preview the report.");

constexpr auto kSections = vantrel::allCases<OrraReportSection>();

std::string utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The field's text as typed: paragraph and line separators become line feeds,
// every other character (no-break spaces included) stays as it is.
std::string plainText(const GrowingTextField& field) {
    QString text = field.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return utf8(text);
}

// The rounded-border look of the two text fields on the white card.
QString fieldStyle(const char* type) {
    return QStringLiteral("%1 { background: #FFFFFF; color: %2; border: 1px solid %3; border-radius: 6px;"
                          " padding: 4px 6px; selection-background-color: %4; selection-color: #FFFFFF; }"
                          "%1:focus { border: 1px solid %4; }")
        .arg(QLatin1String(type), foreground(TextStyle::primary, false).name(QColor::HexArgb),
             SystemColor::gray().withAlpha(0.45).light().name(QColor::HexArgb),
             Color::orraStudioIndigo().light().name(QColor::HexArgb));
}

// Each line of the preview takes the direction a reader of the exported file
// gives it: that of its first strong letter outside the isolated names, left
// to right when it has none. A line of figures that begins with a
// right-to-left name ("⁨ציון⁩ by ⁨אתר⁩: F(1, 3) = …") reads left to right, as in the
// file; a line of the user's own right-to-left prose reads right to left. The
// selectable label lays its text out in a document of its own, which it fills
// when first measured: measured here, then the document's and each block's
// direction are set.
void setLineDirections(QLabel& label) {
    label.sizeHint();
    auto* document = label.findChild<QTextDocument*>();
    if (!document) return;
    QTextOption option = document->defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    document->setDefaultTextOption(option);
    QTextCursor cursor(document);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        format.setLayoutDirection(block.text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
}

} // namespace

struct OrraReportView::Parts {
    setup::ScrolledPage page;
    QLineEdit* author = nullptr;
    GrowingTextField* introduction = nullptr;
    std::array<OrraSwitch*, kSections.size()> switches = {};
    OrraStepper* maxQuotes = nullptr;
    QLabel* preview = nullptr;
    StudioButton* exportButton = nullptr;
    StudioButton* copyButton = nullptr;
    KitLabel* message = nullptr;
    QWidget* busy = nullptr;
};

OrraReportView::OrraReportView(OrraStudioState& state, QWidget* parent)
    : QWidget(parent), state_(state), parts_(new Parts) {
    auto& p = *parts_;
    p.page = setup::makeScrolledPage(this, 980, 20);
    p.page.scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QWidget* pageColumn = p.page.column->parentWidget();
    auto* column = p.page.column;

    column->addWidget(new WorkspaceHeader(
        QStringLiteral("Mixed methods"), QStringLiteral("Report builder"),
        QStringLiteral("Preview and export an APA-oriented integration report from your quant, qual, and integration work."),
        pageColumn));
    typingPause_ = new QTimer(this);
    typingPause_->setSingleShot(true);
    typingPause_->setInterval(kTypingPauseMilliseconds);
    connect(typingPause_, &QTimer::timeout, this, &OrraReportView::refreshPreview);
    buildSettingsCard(pageColumn);
    buildPreviewCard(pageColumn);
    buildExportCard(pageColumn);
    column->addStretch(1);

    // The report is composed from the manifest (title, design), the dataset,
    // the quantitative settings and the qualitative, integration and report
    // workspaces: a change of any of them reaches the preview.
    connect(&state_, &OrraStudioState::reportWorkspaceStorageChanged, this, [this] {
        syncSettings();
        // A write of this screen refreshes once at its end.
        if (!writing_) refreshPreviewSoon();
    });
    for (auto changed : {&OrraStudioState::manifestChanged, &OrraStudioState::datasetChanged,
                         &OrraStudioState::quantSettingsStorageChanged, &OrraStudioState::qualWorkspaceStorageChanged,
                         &OrraStudioState::integrationWorkspaceStorageChanged}) {
        connect(&state_, changed, this, &OrraReportView::refreshPreviewSoon);
    }
    connect(&state_, &OrraStudioState::projectURLChanged, this, [this] {
        syncEnabled();
        refreshPreviewSoon();
    });

    syncSettings();
    refreshPreview();
}

OrraReportView::~OrraReportView() { delete parts_; }

void OrraReportView::buildSettingsCard(QWidget* parent) {
    auto& p = *parts_;
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    p.author = makeLineField(QStringLiteral("Author line (optional)"), content);
    p.author->setObjectName(QStringLiteral("reportAuthor"));
    p.author->setFont(kitFont(13));
    p.author->setStyleSheet(fieldStyle("QLineEdit"));
    connect(p.author, &QLineEdit::textEdited, this, [this](const QString& text) {
        writeSettings([value = utf8(text)](OrraReportWorkspace& workspace) { workspace.authorLine = value; },
                      Refresh::onceTypingPauses);
    });
    stack->addWidget(p.author);

    p.introduction = new GrowingTextField(QStringLiteral("Custom introduction"), 2, 5, content);
    p.introduction->setObjectName(QStringLiteral("reportIntroduction"));
    p.introduction->setStyleSheet(fieldStyle("QPlainTextEdit"));
    connect(p.introduction, &QPlainTextEdit::textChanged, this, [this] {
        writeSettings(
            [value = plainText(*parts_->introduction)](OrraReportWorkspace& workspace) {
                workspace.customIntroduction = value;
            },
            Refresh::onceTypingPauses);
    });
    stack->addWidget(p.introduction);

    stack->addSpacing(4);
    stack->addWidget(
        new KitLabel(QStringLiteral("Sections to include"), kitFont(13, QFont::DemiBold), TextStyle::primary, content));
    auto* switches = new QVBoxLayout;
    switches->setSpacing(8);
    for (std::size_t i = 0; i < kSections.size(); ++i) {
        const OrraReportSection section = kSections[i];
        auto* toggle = new OrraSwitch(qs(label(section)), content);
        toggle->setObjectName(QStringLiteral("section-") + qs(rawValue(section)));
        connect(toggle, &QAbstractButton::clicked, this, [this, section](bool on) {
            writeSettings([section, on](OrraReportWorkspace& workspace) {
                auto& sections = workspace.enabledSections;
                if (on) {
                    if (std::find(sections.begin(), sections.end(), section) == sections.end())
                        sections.push_back(section);
                } else {
                    std::erase(sections, section);
                }
            });
        });
        p.switches[i] = toggle;
        switches->addWidget(toggle);
    }
    stack->addLayout(switches);

    stack->addSpacing(4);
    p.maxQuotes = new OrraStepper(OrraReportWorkspace::minimumQuotes, OrraReportWorkspace::maximumQuotes,
                                  [](std::int64_t n) { return QStringLiteral("Max quotes: ") + qs(vantrel::numtext::integer(n)); },
                                  content);
    p.maxQuotes->setObjectName(QStringLiteral("maxQuotes"));
    p.maxQuotes->onStep([this](std::int64_t n) {
        writeSettings([n](OrraReportWorkspace& workspace) { workspace.maxQuotes = n; });
    });
    stack->addWidget(p.maxQuotes);

    auto* refreshRow = new QHBoxLayout;
    auto* refresh = new StudioButton(QStringLiteral("Refresh preview"), ButtonStyle::bordered);
    connect(refresh, &QAbstractButton::clicked, this, [this] { refreshPreview(); });
    refreshRow->addWidget(refresh);
    refreshRow->addStretch(1);
    stack->addSpacing(4);
    stack->addLayout(refreshRow);

    parts_->page.column->addWidget(
        new StudioCard(QStringLiteral("Report settings"), QStringLiteral("Phase 5"), content, parent));
}

void OrraReportView::buildPreviewCard(QWidget* parent) {
    auto& p = *parts_;
    p.preview = new QLabel;
    p.preview->setObjectName(QStringLiteral("reportPreview"));
    p.preview->setTextFormat(Qt::PlainText);
    p.preview->setWordWrap(true);
    p.preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    p.preview->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    p.preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    p.preview->setMinimumWidth(10);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    p.preview->setFont(mono);
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    p.busy = quant::makeBusyLine(QStringLiteral("Preparing the report\u2026"), QStringLiteral("reportBusy"), content);
    stack->addWidget(p.busy);
    stack->addWidget(p.preview);
    p.page.column->addWidget(
        new StudioCard(QStringLiteral("Preview"), QStringLiteral("APA-oriented text"), content, parent));
}

void OrraReportView::buildExportCard(QWidget* parent) {
    auto& p = *parts_;
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    auto* note = new KitLabel(QStringLiteral("Exports plain text suitable for pasting into Word or a manuscript. Quant "
                                             "stats follow APA-style number formatting."),
                              kitFont(13), TextStyle::secondary, content);
    note->setWordWrap(true);
    stack->addWidget(note);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    p.exportButton = new StudioButton(QStringLiteral("Export report\u2026"), ButtonStyle::borderedProminent, {},
                                      Color::orraStudioIndigo());
    p.copyButton = new StudioButton(QStringLiteral("Copy to clipboard"), ButtonStyle::bordered);
    connect(p.exportButton, &QAbstractButton::clicked, this, [this] { exportReport(); });
    connect(p.copyButton, &QAbstractButton::clicked, this, [this] { copyPreview(); });
    row->addWidget(p.exportButton, 0, Qt::AlignVCenter);
    row->addWidget(p.copyButton, 0, Qt::AlignVCenter);
    row->addStretch(1);
    stack->addLayout(row);

    p.message = new KitLabel(QString(), kitFont(12), TextStyle::secondary, content);
    p.message->setObjectName(QStringLiteral("exportMessage"));
    p.message->setWordWrap(true);
    p.message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    p.message->hide();
    stack->addWidget(p.message);

    p.page.column->addWidget(new StudioCard(QStringLiteral("Export"), QStringLiteral(".txt"), content, parent));
}

QWidget* OrraReportView::page() const { return parts_->page.page; }
QLineEdit* OrraReportView::authorField() const { return parts_->author; }
GrowingTextField* OrraReportView::introductionField() const { return parts_->introduction; }
OrraStepper* OrraReportView::maxQuotesStepper() const { return parts_->maxQuotes; }
QLabel* OrraReportView::previewLabel() const { return parts_->preview; }
StudioButton* OrraReportView::exportButton() const { return parts_->exportButton; }
StudioButton* OrraReportView::copyButton() const { return parts_->copyButton; }
KitLabel* OrraReportView::exportMessageLabel() const { return parts_->message; }

OrraSwitch* OrraReportView::sectionSwitch(OrraReportSection section) const {
    for (std::size_t i = 0; i < kSections.size(); ++i) {
        if (kSections[i] == section) return parts_->switches[i];
    }
    return nullptr;
}

void OrraReportView::syncSettings() {
    auto& p = *parts_;
    const OrraReportWorkspace& workspace = state_.reportWorkspaceStorage();
    // Only a differing value is put back, so the cursor of the field being typed in stays.
    if (utf8(p.author->text()) != workspace.authorLine) p.author->setText(qs(workspace.authorLine));
    if (plainText(*p.introduction) != workspace.customIntroduction) {
        const QSignalBlocker block(p.introduction);
        p.introduction->setPlainText(qs(workspace.customIntroduction));
    }
    for (std::size_t i = 0; i < kSections.size(); ++i) p.switches[i]->setChecked(workspace.isEnabled(kSections[i]));
    p.maxQuotes->setValue(workspace.maxQuotes);
}

void OrraReportView::syncEnabled() {
    // Export composes from the figures the preview waits for: it waits with it.
    parts_->exportButton->setEnabled(state_.hasOpenProject() && !preparing_);
    parts_->copyButton->setEnabled(!previewText_.empty());
}

void OrraReportView::refreshPreviewSoon() {
    if (refreshQueued_) return;
    refreshQueued_ = true;
    QMetaObject::invokeMethod(
        this, [this] { if (refreshQueued_) refreshPreview(); }, Qt::QueuedConnection);
}

void OrraReportView::refreshPreview() {
    refreshQueued_ = false;
    typingPause_->stop();
    preparing_ = false;
    previewText_.clear();
    if (state_.hasOpenProject()) {
        // A large table's figures are made on workers: the preview follows once each is kept.
        if (auto input = state_.reportComposerInputOrStart([view = QPointer(this)] {
                if (view) view->refreshPreviewSoon();
            }))
            previewText_ = OrraReportComposer::compose(*input);
        else
            preparing_ = true;
    }
    parts_->busy->setVisible(preparing_);
    showPreview();
    syncEnabled();
}

void OrraReportView::showPreview() {
    auto* preview = parts_->preview;
    // The card is white in both appearances: its text takes the light colours.
    QPalette palette = preview->palette();
    palette.setColor(QPalette::WindowText,
                     foreground(previewText_.empty() ? TextStyle::secondary : TextStyle::primary, false));
    preview->setPalette(palette);
    if (previewText_.empty()) {
        preview->setText(preparing_ ? QString() : kNoPreview);
        return;
    }
    // The composed text ends with one line feed; a label would show it as an empty last line.
    std::string_view shown = previewText_;
    if (shown.ends_with('\n')) shown.remove_suffix(1);
    preview->setText(qs(shown));
    setLineDirections(*preview);
}

void OrraReportView::setExportMessage(std::string message) {
    exportMessage_ = std::move(message);
    parts_->message->setText(qs(*exportMessage_));
    parts_->message->show();
}

template <typename Change>
void OrraReportView::writeSettings(Change change, Refresh refresh) {
    OrraReportWorkspace workspace = state_.reportWorkspaceStorage();
    change(workspace);
    writing_ = true;
    state_.setReportWorkspaceStorage(std::move(workspace));
    writing_ = false;
    state_.setDirty(true);
    state_.persistReportWorkspaceIfNeeded();
    if (refresh == Refresh::onceTypingPauses) typingPause_->start();
    else refreshPreview();
}

void OrraReportView::exportReport() {
    const std::optional<std::filesystem::path> url = state_.chooseReportExportLocation();
    if (!url) return;
    try {
        state_.exportReport(*url, [view = QPointer(this), saved = "Saved to " + url->string()](
                                      std::optional<std::string> failure) {
            if (view) view->setExportMessage(failure ? std::move(*failure) : saved);
        });
    } catch (const std::exception& failure) {
        setExportMessage(failure.what());
    }
}

void OrraReportView::copyPreview() {
    if (refreshQueued_ || typingPause_->isActive()) refreshPreview();
    if (previewText_.empty()) return; // the figures are being made again: nothing to copy yet
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(qs(previewText_));
    setExportMessage("Copied report to clipboard.");
}

} // namespace orra
