#include "OrraStudio/app/setup/OrraDataQualityScreen.hpp"

#include "OrraStudio/app/common/SetupScreenParts.hpp"
#include "OrraStudio/app/quant/QuantScreenParts.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"
#include "OrraStudio/state/VariableRoles.hpp"

#include "VantrelCore/stats/DescriptiveStatistics.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/StudioDesign.hpp"

#include <QGridLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orra {

using setup::percentText;

namespace {

// One summary figure: value, title and detail on the background colour.
class QualityTile : public QWidget {
public:
    explicit QualityTile(QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(4);
        value = new KitLabel(QString(), kitFont(20, QFont::Bold), TextStyle::primary, this);
        title = new KitLabel(QString(), kitFont(12, QFont::DemiBold), TextStyle::primary, this);
        detail = new KitLabel(QString(), kitFont(11), TextStyle::secondary, this);
        detail->setWordWrap(true); // a note on infinite values may not fit one line
        for (auto* label : {value, title, detail}) column->addWidget(label);
        setMinimumWidth(10);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    void set(const QString& v, const QString& t, const QString& d) {
        value->setText(v);
        title->setText(t);
        detail->setText(d);
    }
    KitLabel* value;
    KitLabel* title;
    KitLabel* detail;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(shape, Color::studioBackground().light());
    }
};

} // namespace

// The variables with missing values, infinite values or cells that are not
// numbers, one painted row each (name, missing count, share, the sentences
// naming the infinite values and the cells that are not numbers);
// only the rows in the exposed area are drawn, so a long list stays cheap.
class OrraMissingnessList : public QWidget {
public:
    static constexpr int rowHeight = 22;
    static constexpr int nameWidth = 180;
    static constexpr int countWidth = 60;
    static constexpr int percentWidth = 70;

    explicit OrraMissingnessList(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setRows(std::vector<std::array<QString, 4>> rows) {
        rows_ = std::move(rows);
        setFixedHeight(static_cast<int>(rows_.size()) * rowHeight);
        update();
    }
    const std::vector<std::array<QString, 4>>& rows() const { return rows_; }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        const QFont nameFont = kitFont(12);
        const QFont digits = kitDigitsFont(12);
        const QFontMetrics metrics(nameFont);
        const QColor text = foreground(TextStyle::primary, palette());
        painter.setPen(text);
        const int first = std::max(0, event->rect().top() / rowHeight);
        const int last = std::min(static_cast<int>(rows_.size()) - 1, event->rect().bottom() / rowHeight);
        for (int i = first; i <= last; ++i) {
            const auto& row = rows_[static_cast<std::size_t>(i)];
            const int top = i * rowHeight;
            painter.setFont(nameFont);
            painter.drawText(QRect(0, top, nameWidth, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(row[0], Qt::ElideRight, nameWidth));
            painter.setFont(digits);
            painter.drawText(QRect(nameWidth, top, countWidth, rowHeight), Qt::AlignRight | Qt::AlignVCenter, row[1]);
            painter.drawText(QRect(nameWidth + countWidth, top, percentWidth, rowHeight), Qt::AlignRight | Qt::AlignVCenter,
                             row[2]);
            const int noteLeft = nameWidth + countWidth + percentWidth + 16;
            const int noteWidth = std::max(0, width() - noteLeft);
            painter.setFont(nameFont);
            painter.drawText(QRect(noteLeft, top, noteWidth, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(row[3], Qt::ElideRight, noteWidth));
        }
    }

private:
    std::vector<std::array<QString, 4>> rows_;
};

struct OrraDataQualityScreen::Parts {
    setup::ScrolledPage page;
    StudioCard* noData = nullptr;
    StudioCard* diagnostics = nullptr;
    KitLabel* noVariables = nullptr;
    KitLabel* unread = nullptr;
    QWidget* busy = nullptr;
    QWidget* tiles = nullptr;
    QualityTile* tile[4] = {};
    QWidget* perVariable = nullptr;
    OrraMissingnessList* list = nullptr;
    StudioCard* importNotes = nullptr;
    QVBoxLayout* noteColumn = nullptr;
    std::vector<KitLabel*> noteLines;
};

namespace {

// A long import (a ragged file gives one note per row) shows its first lines
// and counts the rest, so the page stays cheap to build.
constexpr std::size_t kShownImportNotes = 20;

// The reader's notes first, as they read now (a column read as the rows'
// names and since given another role says so), then the headers and rows
// the import adjusted.
QStringList importNoteTexts(const vantrel::ImportedDataset& dataset) {
    QStringList lines;
    const vantrel::ImportReadinessMetadata& metadata = dataset.importMetadata;
    const std::vector<std::string> notes = VariableRoles::importNotes(dataset);
    const std::size_t total = notes.size() + metadata.issues.size();
    for (const auto& note : notes) {
        if (static_cast<std::size_t>(lines.size()) == kShownImportNotes) break;
        lines.push_back(qs(note));
    }
    for (const auto& issue : metadata.issues) {
        if (static_cast<std::size_t>(lines.size()) == kShownImportNotes) break;
        lines.push_back(qs(issue.message));
    }
    if (total > static_cast<std::size_t>(lines.size()))
        lines.push_back(QStringLiteral("\u2026and %1 more.").arg(integerText(static_cast<std::int64_t>(total) - lines.size())));
    return lines;
}

} // namespace

OrraDataQualityScreen::OrraDataQualityScreen(OrraStudioState& state, QWidget* parent)
    : QWidget(parent), state_(state), parts_(new Parts) {
    auto& p = *parts_;
    // The page scrolls, so every row of a long per-variable list can be reached.
    p.page = setup::makeScrolledPage(this, 0, 16);
    QWidget* pageColumn = p.page.column->parentWidget();
    auto* column = p.page.column;
    column->addWidget(new KitLabel(QStringLiteral("Data Quality"), kitFont(28, QFont::Bold), TextStyle::primary, pageColumn));
    auto* subtitle = new KitLabel(QStringLiteral("Missing-data diagnostics on numeric quant fields."), kitFont(15),
                                  TextStyle::secondary, pageColumn);
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);

    auto* importButton = new StudioButton(QStringLiteral("Import data\u2026"), ButtonStyle::borderedProminent,
                                          "square.and.arrow.down", Color::orraStudioIndigo());
    connect(importButton, &QAbstractButton::clicked, this, [this] { state_.importData(); });
    p.noData = new StudioCard(QStringLiteral("No data"), QStringLiteral("Import required"), importButton, pageColumn);
    column->addWidget(p.noData);

    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    p.noVariables = new KitLabel(QStringLiteral("No numeric quant variables assigned yet. Set variable roles first."),
                                 kitFont(13), TextStyle::secondary, content);
    p.noVariables->setWordWrap(true);
    stack->addWidget(p.noVariables);
    p.busy = quant::makeBusyLine(QStringLiteral("Counting missing values\u2026"), QStringLiteral("missingnessBusy"), content);
    stack->addWidget(p.busy);
    p.tiles = new QWidget(content);
    auto* grid = new QGridLayout(p.tiles);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    for (int i = 0; i < 4; ++i) {
        p.tile[i] = new QualityTile(p.tiles);
        p.tile[i]->setObjectName(QStringLiteral("qualityTile%1").arg(i));
        grid->addWidget(p.tile[i], 0, i);
        grid->setColumnStretch(i, 1);
    }
    stack->addWidget(p.tiles);
    p.perVariable = new QWidget(content);
    auto* listColumn = new QVBoxLayout(p.perVariable);
    listColumn->setContentsMargins(0, 8, 0, 0);
    listColumn->setSpacing(8);
    listColumn->addWidget(new KitLabel(QStringLiteral("Per-variable missingness"), kitFont(12, QFont::DemiBold),
                                       TextStyle::secondary, p.perVariable));
    p.list = new OrraMissingnessList(p.perVariable);
    p.list->setObjectName(QStringLiteral("missingnessList"));
    listColumn->addWidget(p.list);
    stack->addWidget(p.perVariable);
    // The columns of numbers no figure reads, counted in no tile: named, with how to re-save the file.
    p.unread = quant::makeUnreadNumbersLine(content);
    p.unread->setContentsMargins(0, 8, 0, 0);
    stack->addWidget(p.unread);
    p.diagnostics = new StudioCard(QStringLiteral("Missing-data diagnostics"), QStringLiteral("Numeric quant fields"),
                                   content, pageColumn);
    column->addWidget(p.diagnostics);

    auto* notes = new QWidget;
    p.noteColumn = new QVBoxLayout(notes);
    p.noteColumn->setContentsMargins(0, 0, 0, 0);
    p.noteColumn->setSpacing(6);
    p.importNotes = new StudioCard(QStringLiteral("Import notes"), std::nullopt, notes, pageColumn);
    column->addWidget(p.importNotes);
    column->addStretch(1);

    connect(&state_, &OrraStudioState::datasetChanged, this, &OrraDataQualityScreen::refresh);
    refresh();
}

OrraDataQualityScreen::~OrraDataQualityScreen() { delete parts_; }

QWidget* OrraDataQualityScreen::page() const { return parts_->page.page; }

std::vector<std::array<QString, 4>> OrraDataQualityScreen::perVariableRows() const {
    return parts_->perVariable->isHidden() ? std::vector<std::array<QString, 4>>{} : parts_->list->rows();
}

std::vector<std::array<QString, 3>> OrraDataQualityScreen::tileTexts() const {
    std::vector<std::array<QString, 3>> texts;
    if (parts_->tiles->isHidden() || parts_->diagnostics->isHidden()) return texts;
    for (auto* tile : parts_->tile) texts.push_back({tile->value->text(), tile->title->text(), tile->detail->text()});
    return texts;
}

QStringList OrraDataQualityScreen::importNoteLines() const {
    QStringList lines;
    if (parts_->importNotes->isHidden()) return lines;
    for (auto* label : parts_->noteLines) lines.push_back(label->text());
    return lines;
}

void OrraDataQualityScreen::refreshImportNotes() {
    auto& p = *parts_;
    for (auto* label : p.noteLines) delete label;
    p.noteLines.clear();
    const QStringList lines =
        state_.dataset().headers.empty() ? QStringList() : importNoteTexts(state_.dataset());
    p.importNotes->setVisible(!lines.empty());
    for (const QString& line : lines) {
        auto* label = new KitLabel(line, kitFont(12), TextStyle::primary, p.noteColumn->parentWidget());
        label->setWordWrap(true);
        p.noteColumn->addWidget(label);
        label->show(); // at once, not when the layout gets round to it
        p.noteLines.push_back(label);
    }
}

void OrraDataQualityScreen::refresh() {
    auto& p = *parts_;
    const bool hasData = !state_.dataset().headers.empty();
    p.noData->setVisible(!hasData);
    p.diagnostics->setVisible(hasData);
    refreshImportNotes();
    if (!hasData) return;

    // A large dataset is counted on a worker: the screen shows at once, its figures when they come.
    const auto ready = state_.missingSummaryOrStart([screen = QPointer(this)] {
        if (screen) screen->refresh();
    });
    p.busy->setVisible(!ready);
    static const vantrel::MissingDataSummary counting;
    const vantrel::MissingDataSummary& summary = ready ? *ready : counting;
    const bool none = ready && summary.nVariables == 0;
    const std::string unread = state_.unreadColumnsSentence(NumberColumnReader::dataQuality);
    p.noVariables->setVisible(none && unread.empty());
    quant::setUnreadNumbersLine(p.unread, unread);
    p.tiles->setVisible(ready && !none);
    std::vector<std::array<QString, 4>> rows;
    if (ready && !none) {
        // ±∞ cells are neither missing nor usable: every analysis leaves them
        // out and names them, so the tiles count them apart, as the
        // Descriptives rows do, and a row holding one is no complete case.
        QString completeCaption = percentText(summary.completeCasePercent);
        if (summary.completeButInfinite > 0)
            completeCaption += QStringLiteral(" (+") + integerText(summary.completeButInfinite) +
                               QStringLiteral(" with infinite values, left out)");
        p.tile[0]->set(integerText(summary.completeCases), QStringLiteral("Complete cases"), completeCaption);
        // Cells that are not numbers are neither missing nor values: counted apart too.
        vantrel::NotNumbers notNumbers;
        notNumbers.count = summary.notNumberCells;
        p.tile[1]->set(percentText(summary.missingCellPercent), QStringLiteral("Missing cells"),
                       countText(summary.missingCells, "cell", "cells") +
                           qs(vantrel::DescriptiveStatistics::infiniteValuesNote(summary.infiniteCells) +
                              notNumbers.note()));
        p.tile[2]->set(integerText(summary.distinctPatternCount), QStringLiteral("Patterns"), QStringLiteral("distinct"));
        p.tile[3]->set(integerText(summary.nRows), QStringLiteral("Rows"),
                       countText(summary.nVariables, "variable", "variables"));
        // A variable with cells left out (missing, infinite, or not numbers)
        // is listed with its missing count, the others named beside it.
        for (const auto& variable : summary.perVariable) {
            if (variable.missingCount <= 0 && variable.notNumbers.count <= 0 && variable.infiniteCount <= 0) continue;
            rows.push_back({qs(variable.name), integerText(variable.missingCount), percentText(variable.missingPercent),
                            qs(vantrel::DescriptiveStatistics::leftOutSentences(variable.infiniteCount,
                                                                                variable.notNumbers))});
        }
    }
    p.perVariable->setVisible(!rows.empty());
    p.list->setRows(std::move(rows));
}

} // namespace orra
