#include "OrraStudio/app/qual/OrraQualQuotesView.hpp"

#include "OrraStudio/app/common/SetupScreenParts.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/StudioComponents.hpp"
#include "VantrelUI/kit/StudioDesign.hpp"

#include "VantrelCore/support/NumberText.hpp"

#include <QEvent>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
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

// The content width of a row in the list.
int rowWidth(const QStyleOptionViewItem& option) {
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) return view->viewport()->width();
    return option.rect.width();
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

// ---- delegate ----

OrraQualQuoteDelegate::OrraQualQuoteDelegate(OrraStudioState& state, QObject* parent)
    : QStyledItemDelegate(parent), state_(state) {}

QSize OrraQualQuoteDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = dynamic_cast<const OrraQualQuoteListModel*>(index.model());
    const QuoteRowContent* content = model ? model->content(index.row()) : nullptr;
    const int width = rowWidth(option);
    if (content == nullptr) return {width, 0};
    const QString key = qs(content->id.text()) + QLatin1Char('@') + QString::number(width);
    auto found = heights_.find(key);
    if (found == heights_.end()) {
        found = heights_.insert(key, QuoteRowLayout::compute(*content, width, QuoteRow::removeSize()).height);
    }
    return {width, *found};
}

void OrraQualQuoteDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The row widget draws the row; only its rule is drawn here, so a row in
    // the instant before its widget opens is not blank.
    painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1),
                      Color::studioLine().resolved(option.palette));
}

QWidget* OrraQualQuoteDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                             const QModelIndex& index) const {
    const auto* model = dynamic_cast<const OrraQualQuoteListModel*>(index.model());
    const QuoteRowContent* content = model ? model->content(index.row()) : nullptr;
    if (content == nullptr) return nullptr;
    return new QuoteRow(state_, *content, parent);
}

void OrraQualQuoteDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                 const QModelIndex&) const {
    editor->setGeometry(option.rect);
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
    delegate_ = new OrraQualQuoteDelegate(state_, this);
    list_ = new QListView(content);
    list_->setObjectName(QStringLiteral("quoteList"));
    list_->setModel(model_);
    list_->setItemDelegate(delegate_);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setResizeMode(QListView::Adjust);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setAutoFillBackground(false);
    list_->viewport()->setAutoFillBackground(false);
    // See-through on the card; no style sheet, which would restyle the rows' labels.
    QPalette clear = list_->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    list_->setPalette(clear);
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

    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, &OrraQualQuotesView::syncRows);
    connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this, &OrraQualQuotesView::syncRows);
    list_->viewport()->installEventFilter(this);
    connect(&state_, &OrraStudioState::qualWorkspaceStorageChanged, this, &OrraQualQuotesView::refresh);
    connect(&state_, &OrraStudioState::datasetChanged, this, &OrraQualQuotesView::refresh);
    refresh();
}

bool OrraQualQuotesView::eventFilter(QObject* watched, QEvent* event) {
    // A new width relays the rows out; their widgets follow once it is done.
    if (watched == list_->viewport() && event->type() == QEvent::Resize) {
        QTimer::singleShot(0, this, &OrraQualQuotesView::syncRows);
    }
    return QWidget::eventFilter(watched, event);
}

void OrraQualQuotesView::refresh() {
    const auto stored = static_cast<std::int64_t>(state_.qualWorkspaceStorage().quotes.size());
    card_->tagChip()->setText(qs(vantrel::numtext::integer(stored)));
    const int before = model_->rowCount();
    model_->refresh();
    if (model_->rowCount() != before || before == 0) delegate_->clearHeights();
    empty_->setVisible(model_->rowCount() == 0);
    list_->setVisible(model_->rowCount() > 0);
    syncRows();
}

void OrraQualQuotesView::syncRows() {
    std::vector<QPersistentModelIndex> wanted;
    const int rows = model_->rowCount();
    const QRect area = list_->viewport()->rect();
    const QModelIndex first = list_->indexAt(QPoint(area.left() + 1, area.top()));
    for (int row = first.isValid() ? first.row() : 0; row < rows; ++row) {
        const QModelIndex at = model_->index(row, 0);
        const QRect rect = list_->visualRect(at);
        if (rect.top() > area.bottom()) break;
        if (rect.bottom() >= area.top()) wanted.emplace_back(at);
    }
    for (const QPersistentModelIndex& open : openRows_) {
        if (open.isValid() && std::ranges::find(wanted, open) == wanted.end()) list_->closePersistentEditor(open);
    }
    for (const QPersistentModelIndex& index : wanted) {
        if (!list_->isPersistentEditorOpen(index)) list_->openPersistentEditor(index);
    }
    openRows_ = std::move(wanted);
}

std::vector<QuoteRow*> OrraQualQuotesView::visibleRows() const {
    std::vector<QuoteRow*> rows;
    for (const QPersistentModelIndex& index : openRows_) {
        if (auto* row = dynamic_cast<QuoteRow*>(list_->indexWidget(index))) rows.push_back(row);
    }
    return rows;
}

} // namespace orra
