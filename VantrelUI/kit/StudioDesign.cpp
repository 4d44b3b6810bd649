#include "VantrelUI/kit/StudioDesign.hpp"

#include "VantrelUI/icons/SymbolImage.hpp"
#include "VantrelUI/kit/Appearance.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace orra {

namespace {

// The tag chip: a label on a capsule of the page colour (which follows the
// appearance, while the card stays white).
class TagChip : public KitLabel {
public:
    TagChip(const QString& text, QWidget* parent)
        : KitLabel(text, kitFont(11, QFont::Bold), TextStyle::secondary, parent) {
        setContentsMargins(9, 4, 9, 4);
        setAlignment(Qt::AlignCenter);
        // One line: a wrapping label's size hint would split even a short tag.
        setWordWrap(false);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF r = rect();
            const qreal radius = std::min(r.width(), r.height()) / 2;
            QPainterPath capsule;
            capsule.addRoundedRect(r, radius, radius);
            painter.fillPath(capsule, Color::studioBackground().resolved(*this));
        }
        KitLabel::paintEvent(event);
    }
};

bool fillsWidth(const QWidget* widget) {
    const auto policy = widget->sizePolicy().horizontalPolicy();
    return policy == QSizePolicy::Preferred || (policy & QSizePolicy::ExpandFlag);
}

// The card's soft shadow: black at 0.04 under the card, fading over 10 pixels,
// 3 pixels down. Painted on the parent, since it falls outside the card.
constexpr int kShadowBlur = 10;
constexpr int kShadowDrop = 3;

// What a card's shadow may cover, with a pixel to spare for antialiasing.
QRect shadowArea(const QRect& card) {
    return card.adjusted(-kShadowBlur - 1, -kShadowBlur - 1, kShadowBlur + 1, kShadowBlur + kShadowDrop + 1);
}

void paintShadow(QPainter& painter, const QRect& card) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF base = QRectF(card).translated(0, kShadowDrop);
    // Eleven nested layers of alpha 1/255 build up to 0.04 under the card.
    for (int k = kShadowBlur; k >= 0; --k) {
        QPainterPath path;
        path.addRoundedRect(base.adjusted(-k, -k, k, k), 8 + k, 8 + k);
        painter.fillPath(path, QColor(0, 0, 0, 1));
    }
}

// Paints the shadows of the cards of one parent, after the parent's own
// painting (a page that fills its background in paintEvent would cover them
// otherwise) and before the cards themselves. One per parent.
class CardShadows : public QObject {
public:
    static constexpr const char* name = "orraCardShadows";

    static void attach(QWidget* parent) {
        if (parent->findChild<QObject*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly)) return;
        auto* shadows = new CardShadows(parent);
        parent->installEventFilter(shadows);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != parent() || event->type() != QEvent::Paint || forwarding_) return false;
        auto* page = static_cast<QWidget*>(watched);
        // The page's own painting first, then the shadows over it.
        forwarding_ = true;
        QCoreApplication::sendEvent(page, event);
        forwarding_ = false;
        const QRegion region = static_cast<QPaintEvent*>(event)->region();
        QPainter painter(page);
        painter.setClipRegion(region);
        // Only the shadows in the repainted area: a long page holds many cards.
        for (QObject* child : page->children()) {
            auto* card = dynamic_cast<StudioCard*>(child);
            if (card && card->isVisible() && region.intersects(shadowArea(card->geometry())))
                paintShadow(painter, card->geometry());
        }
        return true;
    }

private:
    bool forwarding_ = false;
    explicit CardShadows(QWidget* parent) : QObject(parent) { setObjectName(QString::fromLatin1(name)); }
};

} // namespace

StudioCard::StudioCard(const QString& title, const std::optional<QString>& tag, QWidget* content, QWidget* parent)
    : QWidget(parent), title_(title), tag_(tag), content_(content) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new QWidget(this);
    auto* row = new QBoxLayout(QBoxLayout::LeftToRight, header_);
    headerRow_ = row;
    row->setContentsMargins(16, 13, 16, 13);
    row->setSpacing(8);
    titleLabel_ = new KitLabel(title, kitFont(15, QFont::DemiBold), TextStyle::primary, header_);
    titleLabel_->setPalette(Appearance::surfacePalette());
    titleLabel_->setObjectName(QStringLiteral("cardTitle"));
    row->addWidget(titleLabel_, 1);
    if (tag) {
        tagChip_ = new TagChip(*tag, header_);
        tagChip_->setObjectName(QStringLiteral("cardTag"));
        row->addWidget(tagChip_, 0, Qt::AlignVCenter);
    }
    column->addWidget(header_);

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("cardBody"));
    body->setPalette(Appearance::surfacePalette());
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(16, 16, 16, 16);
    bodyLayout->setSpacing(0);
    if (content_) {
        content_->setParent(body);
        // Controls that keep their own width sit at the leading edge; the rest fill it.
        if (fillsWidth(content_)) {
            bodyLayout->addWidget(content_);
        } else {
            bodyLayout->addWidget(content_, 0, Qt::AlignLeft);
        }
    }
    column->addWidget(body);
    // A card given more height than it needs (beside a taller one) stays white below its content.
    column->addStretch(1);
    watchParent();
}

void StudioCard::setContentFillsHeight() {
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->setStretch(1, 1); // the body
    column->setStretch(2, 0); // the space below it
}

void StudioCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    QPainterPath shape;
    shape.addRoundedRect(bounds, 8, 8);
    painter.fillPath(shape, Color::surface().resolved(*this));

    // The divider under the header lies on the white surface, where the dark
    // variant (white at 0.12) would vanish: it takes the light variant.
    painter.save();
    painter.setClipPath(shape);
    const QRect head = header_->geometry();
    painter.fillRect(QRect(head.left(), head.bottom(), head.width(), 1), Color::studioLine().light());
    painter.restore();

    const QColor line = Color::studioLine().resolved(*this);
    QPainterPath outline;
    outline.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
    painter.setPen(QPen(line, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}

bool StudioCard::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ParentChange: watchParent(); break;
    case QEvent::Resize:
        arrangeHeader();
        updateShadowArea(geometry());
        break;
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide: updateShadowArea(geometry()); break;
    default: break;
    }
    return QWidget::event(event);
}

void StudioCard::arrangeHeader() {
    if (!tagChip_) return;
    // A title whose longest word and the tag do not fit side by side gets the
    // whole width, the tag going under it: the title is never cut.
    const QMargins margins = headerRow_->contentsMargins();
    const QFontMetrics metrics(titleLabel_->font());
    int longestWord = 0;
    for (const QString& word : titleLabel_->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        longestWord = std::max(longestWord, metrics.horizontalAdvance(word));
    const bool stacked = longestWord + headerRow_->spacing() + tagChip_->sizeHint().width() >
                         width() - margins.left() - margins.right();
    const auto direction = stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (headerRow_->direction() == direction) return;
    headerRow_->setDirection(direction);
    headerRow_->setAlignment(tagChip_, stacked ? Qt::AlignLeft : Qt::AlignVCenter);
}

void StudioCard::watchParent() {
    watchedParent_ = parentWidget();
    if (watchedParent_) CardShadows::attach(watchedParent_);
}

void StudioCard::updateShadowArea(const QRect& geometry) {
    if (!watchedParent_) return;
    // The old place too: a moved card leaves its shadow behind otherwise.
    watchedParent_->update(shadowArea(geometry));
}

StatusPill::StatusPill(const QString& text, const StudioColor& tint, const std::string& symbol, QWidget* parent)
    : QWidget(parent), tint_(tint) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(5);
    const int glyph = symbols::boxForFontSize(11);
    symbol_ = new SymbolView(symbol, glyph, glyph, QFont::DemiBold, tint, this);
    label_ = new KitLabel(text, kitFont(11, QFont::DemiBold), tint, this);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QString StatusPill::text() const { return label_->text(); }

void StatusPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const qreal radius = std::min(r.width(), r.height()) / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(r, radius, radius);
    painter.fillPath(capsule, tint_.withAlpha(0.10).resolved(*this));
}

} // namespace orra
