#include "OrraStudio/app/qual/OrraQualQuotesView.hpp"

#include "OrraStudio/app/common/SetupScreenParts.hpp"
#include "OrraStudio/app/common/TabOrder.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/StudioComponents.hpp"
#include "VantrelUI/kit/StudioDesign.hpp"

#include "VantrelCore/support/NumberText.hpp"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace orra {

namespace {

constexpr Qt::TextInteractionFlags kSelectable = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;

KitLabel* rowLabel(const QString& text, const QFont& font, TextStyle style, QWidget* parent) {
    auto* label = new KitLabel(text, font, style, parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

StudioButton* makeRemoveButton(QWidget* parent) {
    // Destructive and borderless: red text without a frame.
    auto* button = new StudioButton(QStringLiteral("Remove"), ButtonStyle::link, {}, SystemColor::red(), parent);
    button->setFont(QuoteRowLayout::removeFont());
    return button;
}

} // namespace

// ---- one row ----

QSize QuoteRow::removeSize() {
    static const QSize size = [] {
        StudioButton* probe = makeRemoveButton(nullptr);
        const QSize hint = probe->sizeHint();
        delete probe;
        return hint;
    }();
    return size;
}

QuoteRow::QuoteRow(OrraStudioState& state, const QuoteRowContent& content, QWidget* parent)
    : QWidget(parent), content_(content) {
    setAutoFillBackground(false);
    case_ = rowLabel(content.caseLabel, QuoteRowLayout::caseFont(), TextStyle::primary, this);
    case_->setWordWrap(false);
    variable_ = rowLabel(content.variableName, QuoteRowLayout::variableFont(), TextStyle::secondary, this);
    variable_->setWordWrap(false);
    quote_ = rowLabel(QuoteRowLayout::quoted(content.text), QuoteRowLayout::quoteFont(content.text), TextStyle::primary, this);
    quote_->setObjectName(QStringLiteral("quoteText"));
    quote_->setTextInteractionFlags(kSelectable);
    for (const QString& label : content.codeLabels) {
        chips_.push_back(new setup::Capsule(label, QuoteRowLayout::chipFont(), Color::orraStudioIndigo(), 0.12,
                                            QuoteRowLayout::chipPadding(), this));
    }
    for (const QString& label : content.themeLabels) {
        chips_.push_back(new setup::Capsule(label, QuoteRowLayout::chipFont(), Color::vantrelOrange(), 0.12,
                                            QuoteRowLayout::chipPadding(), this));
    }
    if (!content.memo.isEmpty()) {
        memo_ = rowLabel(content.memo, QuoteRowLayout::memoFont(), TextStyle::secondary, this);
        memo_->setObjectName(QStringLiteral("quoteMemo"));
        memo_->setTextInteractionFlags(kSelectable);
    }
    remove_ = makeRemoveButton(this);
    // Every row has a "Remove": a screen reader also hears which quote it removes.
    remove_->setAccessibleDescription(
        accessibleText(content.caseLabel + QStringLiteral(": ") + QuoteRowLayout::quoted(content.text.left(200))));
    const vantrel::UUID id = content.id;
    connect(remove_, &QAbstractButton::clicked, this, [&state, id] { state.deleteQuote(id); });
}

void QuoteRow::resizeEvent(QResizeEvent*) {
    const QuoteRowLayout layout = QuoteRowLayout::compute(content_, width(), removeSize());
    case_->setGeometry(layout.caseRect);
    variable_->setGeometry(layout.variableRect);
    remove_->setGeometry(layout.removeRect);
    quote_->setGeometry(layout.quoteRect);
    for (std::size_t i = 0; i < chips_.size() && i < layout.chipRects.size(); ++i) {
        chips_[i]->setGeometry(layout.chipRects[i]);
    }
    if (memo_) memo_->setGeometry(layout.memoRect);
}

void QuoteRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), Color::studioLine().resolved(*this));
}

// ---- the list ----

QuoteListArea::QuoteListArea(OrraStudioState& state, OrraQualQuoteListModel& model, QWidget* parent)
    : QAbstractScrollArea(parent), state_(state), model_(model) {
    setObjectName(QStringLiteral("quoteList"));
    setAccessibleName(QStringLiteral("Saved quotes"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(20);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
    reload();
}

int QuoteListArea::estimate() const {
    // The average of the rows measured, or a row of one line.
    long long sum = 0;
    int count = 0;
    for (int height : heights_) {
        if (height < 0) continue;
        sum += height;
        ++count;
    }
    if (count > 0) return static_cast<int>(sum / count);
    static const int oneLine =
        QuoteRowLayout::compute({.caseLabel = QStringLiteral("Case 1"), .text = QStringLiteral("x")}, 400,
                                QuoteRow::removeSize())
            .height;
    return oneLine;
}

int QuoteListArea::heightOf(std::size_t row) {
    if (heights_[row] < 0) {
        heights_[row] = QuoteRowLayout::compute(model_.rows()[row], measuredWidth_, QuoteRow::removeSize()).height;
    }
    return heights_[row];
}

std::size_t QuoteListArea::builtOf(const QWidget* widget) const {
    for (std::size_t i = 0; i < built_.size(); ++i)
        if (widget && (built_[i].row == widget || built_[i].row->isAncestorOf(widget))) return i;
    return built_.size();
}

void QuoteListArea::reload() {
    // The first row in sight stays where it is, and a focused row's place is kept.
    const QWidget* focus = QApplication::focusWidget();
    const std::size_t focused = builtOf(focus);
    std::optional<Built> focusedRow;
    if (focused < built_.size()) focusedRow = built_[focused];
    std::optional<Built> anchor;
    int anchorOffset = 0;
    for (const Built& row : built_) {
        if (row.row->geometry().bottom() >= 0) {
            anchor = row;
            anchorOffset = row.row->y();
            break;
        }
    }
    // Heights are measured again near the view only, so nothing here grows with the list.
    const auto& rows = model_.rows();
    heights_.assign(rows.size(), -1);
    std::optional<std::size_t> anchorAt;
    std::optional<std::size_t> focusAt;
    auto indexOf = [&](const Built& row) -> std::optional<std::size_t> {
        if (row.index < rows.size() && rows[row.index].id == row.id) return row.index;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].id == row.id) return i;
        return std::nullopt;
    };
    if (anchor) anchorAt = indexOf(*anchor);
    if (anchor && !anchorAt && !rows.empty()) anchorAt = std::min(anchor->index, rows.size() - 1);
    bool focusLost = false;
    if (focusedRow) {
        focusAt = indexOf(*focusedRow);
        if (!focusAt && !rows.empty()) {
            focusAt = std::min(focusedRow->index, rows.size() - 1);
            focusLost = true;
        }
    }
    // Rows whose quote or content changed give up their widgets.
    std::vector<Built> keep;
    for (Built& row : built_) {
        const std::optional<std::size_t> at = indexOf(row);
        if (at && rows[*at] == row.row->content()) {
            row.index = *at;
            keep.push_back(row);
        } else {
            if (focusedRow && row.row == focusedRow->row) focusLost = true;
            dropRow(row.row);
        }
    }
    built_ = std::move(keep);
    std::ranges::sort(built_, {}, &Built::index);
    if (anchorAt) {
        pendingAnchor_ = *anchorAt;
        pendingOffset_ = anchorOffset;
    }
    layoutRows();
    if (focusLost && focusAt) {
        if (const std::size_t at = builtAt(*focusAt); at < built_.size()) {
            built_[at].row->removeButton()->setFocus(Qt::OtherFocusReason);
        }
    }
}

std::size_t QuoteListArea::builtAt(std::size_t index) const {
    for (std::size_t i = 0; i < built_.size(); ++i)
        if (built_[i].index == index) return i;
    return built_.size();
}

void QuoteListArea::dropRow(QuoteRow* row) {
    row->hide();
    row->deleteLater(); // it may be the one whose "Remove" is being pressed
}

void QuoteListArea::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    layoutRows();
}

void QuoteListArea::scrollContentsBy(int, int) {
    if (!laying_) layoutRows();
}

void QuoteListArea::follow(QWidget* focused) {
    // A part of a row that takes the keyboard comes into view whole where it can.
    const std::size_t at = builtOf(focused);
    if (at >= built_.size() || laying_) return;
    const std::size_t index = built_[at].index;
    const int top = tops_[index];
    const int bottom = top + heightOf(index);
    QScrollBar* bar = verticalScrollBar();
    const int view = viewport()->height();
    if (top < bar->value()) bar->setValue(top);
    else if (bottom > bar->value() + view) bar->setValue(std::min(top, bottom - view));
}

void QuoteListArea::layoutRows() {
    if (laying_) return;
    laying_ = true;
    const auto& rows = model_.rows();
    const std::size_t count = rows.size();
    const int width = std::max(1, viewport()->width());
    const int view = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    if (width != measuredWidth_) {
        measuredWidth_ = width;
        std::ranges::fill(heights_, -1);
    }
    auto positions = [&] {
        const int guess = estimate();
        tops_.assign(count + 1, 0);
        for (std::size_t i = 0; i < count; ++i) tops_[i + 1] = tops_[i] + (heights_[i] >= 0 ? heights_[i] : guess);
    };
    positions();

    // The first row in sight: one kept from before, the end when scrolled to
    // the end (measured upward from the last row), else by position.
    std::size_t first = 0;
    int offset = 0; // where the first row's top shows
    const bool atEnd = bar->maximum() > 0 && bar->value() >= bar->maximum() && !pendingAnchor_;
    if (pendingAnchor_ && *pendingAnchor_ < count) {
        first = *pendingAnchor_;
        offset = pendingOffset_;
    } else if (atEnd && count > 0) {
        int filled = 0;
        first = count;
        while (first > 0 && filled < view) filled += heightOf(--first);
        offset = view - filled;
    } else if (count > 0) {
        const int at = bar->value();
        first = static_cast<std::size_t>(std::upper_bound(tops_.begin(), tops_.end(), at) - tops_.begin());
        first = first > 0 ? std::min(first - 1, count - 1) : 0;
        offset = tops_[first] - at;
    }
    pendingAnchor_.reset();

    // Measure what shows, one row beyond each edge, then place the rows by the measured heights.
    std::size_t begin = first, end = first;
    if (count > 0) {
        int y = offset;
        while (end < count && y < view) y += heightOf(end++);
        if (end < count) heightOf(end++);
        if (begin > 0) heightOf(--begin);
    }
    positions();
    const int total = tops_[count];
    int value = count > 0 ? tops_[first] - offset : 0;
    bar->setRange(0, std::max(0, total - view));
    bar->setPageStep(view);
    value = std::clamp(value, 0, bar->maximum());
    bar->setValue(value);

    // Open the rows in [begin, end), close the others.
    std::vector<Built> next;
    QWidget* before = nullptr;
    if (!built_.empty()) {
        QWidget* firstStop = built_.front().row->removeButton();
        for (QWidget* part : built_.front().row->findChildren<QWidget*>())
            if (part->focusPolicy() & Qt::TabFocus) {
                firstStop = part;
                break;
            }
        before = firstStop->previousInFocusChain();
    }
    for (std::size_t i = begin; i < end; ++i) {
        const std::size_t was = builtAt(i);
        QuoteRow* row = was < built_.size() ? std::exchange(built_[was].row, nullptr) : nullptr;
        if (!row) {
            row = new QuoteRow(state_, rows[i], viewport());
            row->show();
        }
        row->setGeometry(0, tops_[i] - value, width, heights_[i]);
        next.push_back({rows[i].id, i, row});
    }
    for (const Built& row : built_) {
        if (!row.row) continue;
        if (row.row == QApplication::focusWidget() || row.row->isAncestorOf(QApplication::focusWidget())) {
            // The focused row stays until the keyboard leaves it, out of sight.
            row.row->move(0, -row.row->height() - view);
            next.push_back(row);
            continue;
        }
        dropRow(row.row);
    }
    std::ranges::sort(next, {}, &Built::index);
    built_ = std::move(next);
    for (const Built& row : built_) before = chainTabStopsAfter(before, row.row);
    laying_ = false;
}

std::vector<QuoteRow*> QuoteListArea::rowsInSight() const {
    std::vector<QuoteRow*> rows;
    const QRect area = viewport()->rect();
    for (const Built& row : built_)
        if (row.row->geometry().intersects(area)) rows.push_back(row.row);
    return rows;
}

// ---- screen ----

QString OrraQualQuotesView::title() { return QStringLiteral("Quote bank"); }

QString OrraQualQuotesView::subtitle() {
    return QStringLiteral("Excerpts saved during coding \u2014 linked to cases, codes, and themes for integration.");
}

OrraQualQuotesView::OrraQualQuotesView(OrraStudioState& state, QWidget* parent) : QWidget(parent), state_(state) {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(32, 32, 32, 32);
    page->setSpacing(20);
    page->addWidget(new WorkspaceHeader(
        QStringLiteral("Qualitative"), title(), subtitle(), this));

    auto* content = new QWidget;
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* goToCoding = new StudioButton(QStringLiteral("Go to Coding"), ButtonStyle::borderedProminent, "highlighter",
                                        Color::orraStudioIndigo());
    connect(goToCoding, &QAbstractButton::clicked, this,
            [this] { state_.setSelection(OrraStudioScreen::qualCoding); });
    empty_ = new EmptyStateView("quote.bubble", QStringLiteral("No quotes saved yet"),
                                QStringLiteral("While coding responses, use Save quote to add excerpts here."),
                                Color::orraStudioIndigo(), goToCoding, content);
    stack->addWidget(empty_);

    model_ = new OrraQualQuoteListModel(state_, this);
    list_ = new QuoteListArea(state_, *model_, content);
    list_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    list_->setMinimumHeight(240);
    styleScrollIndicators(list_);
    stack->addWidget(list_, 1);

    card_ = new StudioCard(QStringLiteral("Saved quotes"), QStringLiteral("0"), content, this);
    card_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The list scrolls inside the card: it takes all the card's height, so
    // the rows show as far down as the card reaches.
    card_->setContentFillsHeight();
    page->addWidget(card_, 1);

    connect(&state_, &OrraStudioState::qualWorkspaceStorageChanged, this, &OrraQualQuotesView::refresh);
    connect(&state_, &OrraStudioState::datasetChanged, this, &OrraQualQuotesView::refresh);
    refresh();
}

void OrraQualQuotesView::refresh() {
    const auto stored = static_cast<std::int64_t>(state_.qualWorkspaceStorage().quotes.size());
    card_->tagChip()->setText(qs(vantrel::numtext::integer(stored)));
    model_->refresh();
    empty_->setVisible(model_->rowCount() == 0);
    list_->setVisible(model_->rowCount() > 0);
    list_->reload();
}

std::vector<QuoteRow*> OrraQualQuotesView::visibleRows() const { return list_->rowsInSight(); }

} // namespace orra
