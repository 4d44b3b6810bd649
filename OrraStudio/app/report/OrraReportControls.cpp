#include "OrraStudio/app/report/OrraReportControls.hpp"

#include "VantrelUI/kit/FocusRing.hpp"
#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioColor.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace orra {

namespace {

// One half of the stepper: a bordered rounded end on its outer side, a minus
// or plus glyph drawn with lines (crisp at any font).
class StepperButton : public QAbstractButton {
public:
    StepperButton(bool plus, QWidget* parent) : QAbstractButton(parent), plus_(plus) {
        setFixedSize(26, 22);
        setFocusPolicy(Qt::TabFocus);
        setFocusRingShape(*this, 6);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = isDarkAppearance(palette());
        // The outer side is rounded, the inner side meets the other half.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QRectF shapeRect = plus_ ? box.adjusted(-8, 0, 0, 0) : box.adjusted(0, 0, 8, 0);
        QPainterPath shape;
        shape.addRoundedRect(shapeRect, 6, 6);
        painter.save();
        painter.setClipRect(rect());
        QColor fill = Color::surface().resolved(dark);
        if (isDown()) fill = SystemColor::gray().withAlpha(0.25).resolved(dark);
        else if (underMouse() && isEnabled()) fill = SystemColor::gray().withAlpha(0.12).resolved(dark);
        painter.fillPath(shape, fill);
        painter.setPen(QPen(SystemColor::gray().withAlpha(0.45).resolved(dark), 1));
        painter.drawPath(shape);
        painter.restore();
        const QColor ink = foreground(isEnabled() ? TextStyle::primary : TextStyle::tertiary, dark);
        painter.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap));
        const QPointF centre = QRectF(rect()).center();
        painter.drawLine(centre + QPointF(-4.5, 0), centre + QPointF(4.5, 0));
        if (plus_) painter.drawLine(centre + QPointF(0, -4.5), centre + QPointF(0, 4.5));
    }

private:
    bool plus_;
};

} // namespace

OrraStepper::OrraStepper(std::int64_t minimum, std::int64_t maximum, Label label, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum), value_(minimum), text_(std::move(label)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    label_ = new KitLabel(text_(value_), kitFont(13), TextStyle::primary, this);
    row->addWidget(label_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    minus_ = new StepperButton(false, this);
    plus_ = new StepperButton(true, this);
    minus_->setObjectName(QStringLiteral("stepperDecrement"));
    plus_->setObjectName(QStringLiteral("stepperIncrement"));
    minus_->setAutoRepeat(true);
    plus_->setAutoRepeat(true);
    buttons->addWidget(minus_);
    buttons->addWidget(plus_);
    row->addLayout(buttons);
    row->addStretch(1);
    connect(minus_, &QAbstractButton::clicked, this, [this] { step(-1); });
    connect(plus_, &QAbstractButton::clicked, this, [this] { step(+1); });
    setValue(value_);
}

void OrraStepper::setValue(std::int64_t value) {
    value_ = value;
    label_->setText(text_(value));
    // Named by the glyph each shows and the label it changes ("− Quotes per theme: 3").
    minus_->setAccessibleName(QStringLiteral("\u2212 ") + label_->text());
    plus_->setAccessibleName(QStringLiteral("+ ") + label_->text());
    minus_->setEnabled(value > minimum_);
    plus_->setEnabled(value < maximum_);
}

void OrraStepper::step(int direction) {
    // A stored value outside the range comes back to its nearer end.
    if ((direction < 0 && value_ <= minimum_) || (direction > 0 && value_ >= maximum_)) return;
    const std::int64_t proposed = std::clamp(value_ + direction, minimum_, maximum_);
    if (onStep_) onStep_(proposed);
}

} // namespace orra
