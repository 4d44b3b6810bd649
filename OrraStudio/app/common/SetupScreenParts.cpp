#include "OrraStudio/app/common/SetupScreenParts.hpp"

#include "VantrelFormat/OrraStatFormat.hpp"
#include "VantrelUI/kit/Appearance.hpp"

#include "VantrelCore/support/NumberText.hpp"
#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioComponents.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace orra::setup {


QString percentText(double value) {
    if (!std::isfinite(value)) return QStringLiteral("\u2014");
    return qs(OrraStatFormat::number(value, 1)) + QLatin1Char('%');
}

namespace {

const char* const kPageFallback = "orraPageFallback";

// The page's heading: its first page title that shows a text (a workspace
// header without a title offers its eyebrow).
QString heading(const QWidget* page) {
    if (!page) return {};
    for (const QLabel* label : page->findChildren<QLabel*>()) {
        if (!isPageTitle(*label) || !label->isVisibleTo(page)) continue;
        QString text = label->text().simplified();
        if (const auto* header = dynamic_cast<const WorkspaceHeader*>(label->parentWidget());
            text.isEmpty() && header && header->eyebrowLabel())
            text = header->eyebrowLabel()->text().simplified();
        if (!text.isEmpty()) return text;
    }
    return {};
}

void takePageName(QScrollArea& area) {
    const QString title = heading(area.widget());
    area.setAccessibleName(title.isEmpty() ? area.property(kPageFallback).toString() : title);
}

// Reads the heading each time the page shows.
class PageName : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) takePageName(*static_cast<QScrollArea*>(watched));
        return false;
    }
};

} // namespace

void nameScrolledPage(QScrollArea& area, const QString& fallback) {
    area.setProperty(kPageFallback, fallback);
    area.setAccessibleName(fallback);
    area.installEventFilter(new PageName(&area));
}

void renameScrolledPage(QWidget& inside) {
    for (QWidget* holder = inside.parentWidget(); holder; holder = holder->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(holder);
        if (area && area->property(kPageFallback).isValid() && area->widget() && area->widget()->isAncestorOf(&inside))
            return takePageName(*area);
    }
}

ScrolledPage makeScrolledPage(QWidget* owner, int maxWidth, int spacing) {
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(owner);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    styleScrollIndicators(scroll);
    outer->addWidget(scroll);

    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* columnWidget = new QWidget(page);
    if (maxWidth > 0) columnWidget->setMaximumWidth(maxWidth);
    auto* column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(spacing);
    centring->addStretch(0);
    centring->addWidget(columnWidget, 1);
    centring->addStretch(0);
    scroll->setWidget(page);
    nameScrolledPage(*scroll);
    return {scroll, page, column};
}

void scrollIntoPage(QWidget& widget, const QRect& rect) {
    for (QWidget* holder = widget.parentWidget(); holder; holder = holder->parentWidget()) {
        auto* page = qobject_cast<QScrollArea*>(holder);
        if (!page || !page->widget() || !page->widget()->isAncestorOf(&widget)) continue;
        const QPoint centre = widget.mapTo(page->widget(), rect.center());
        page->ensureVisible(centre.x(), centre.y(), rect.width() / 2 + 8, rect.height() / 2 + 8);
        return;
    }
}

OutlinedCard::OutlinedCard(int radius, QWidget* parent) : QWidget(parent), radius_(radius) {
    setPalette(Appearance::surfacePalette());
}

void OutlinedCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    painter.fillPath(shape, Color::surface().light());
    painter.setPen(QPen(Color::studioLine().light(), 1));
    painter.drawPath(shape);
}

void HairlineRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), Color::studioLine().resolved(*this));
}

Capsule::Capsule(const QString& text, const QFont& font, const StudioColor& tint, double fillOpacity,
                 QMargins padding, QWidget* parent)
    : QWidget(parent), text_(text), font_(font), tint_(tint), fillOpacity_(fillOpacity), padding_(padding) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Capsule::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void Capsule::setTint(const StudioColor& tint) {
    tint_ = tint;
    update();
}

QSize Capsule::sizeHint() const {
    const QFontMetrics metrics(font_);
    return {metrics.horizontalAdvance(text_) + padding_.left() + padding_.right(),
            metrics.height() + padding_.top() + padding_.bottom()};
}

void Capsule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSize hint = sizeHint();
    const QRectF box(0, (height() - hint.height()) / 2.0, std::min(width(), hint.width()), hint.height());
    QPainterPath shape;
    shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
    const QColor tint = tint_.resolved(*this);
    QColor fill = tint;
    fill.setAlphaF(static_cast<float>(tint.alphaF() * fillOpacity_));
    painter.fillPath(shape, fill);
    painter.setFont(font_);
    painter.setPen(tint);
    painter.drawText(box.adjusted(padding_.left(), padding_.top(), -padding_.right(), -padding_.bottom()),
                     Qt::AlignCenter | Qt::TextSingleLine, text_);
}

} // namespace orra::setup
