#include "OrraStudio/app/shell/OrraPipelineStepperAndSidebar.hpp"

#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/Appearance.hpp"
#include "VantrelUI/kit/FocusGroup.hpp"
#include "VantrelUI/kit/FocusRing.hpp"
#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioColor.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orra {

namespace {


QColor withAlpha(QColor colour, double opacity) {
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

// A tick drawn as two strokes, centred in the box.
void drawCheckmark(QPainter& painter, const QRectF& box, const QColor& colour) {
    QPen pen(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    QPainterPath path;
    path.moveTo(c + QPointF(-4.0, 0.2));
    path.lineTo(c + QPointF(-1.2, 3.0));
    path.lineTo(c + QPointF(4.2, -3.0));
    painter.drawPath(path);
}

// A step chip, sidebar row or design segment as the keyboard and a screen
// reader meet it: checked while it is the current one (set from the state),
// named by its label as written ("Codebook & Evidence" keeps its "&"), in a
// focus group that its owner sets.
void makeNavigationButton(QAbstractButton* button, const QString& label) {
    setLiteralButtonText(*button, label);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
}

std::vector<OrraPipelineStepID> idsOf(const std::vector<OrraPipelineStep>& steps) {
    std::vector<OrraPipelineStepID> ids;
    ids.reserve(steps.size());
    for (const auto& step : steps) ids.push_back(step.id);
    return ids;
}

// The white card of the design switcher, outlined in the line colour.
class DesignCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(path, Color::surface().resolved(*this));
        painter.setPen(QPen(Color::studioLine().resolved(false), 1));
        painter.drawPath(path);
    }
};

// The segmented row's own rounded background.
class SegmentRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(path, QColor(0, 0, 0, qRound(255 * 0.055)));
    }
};

} // namespace

// ---- step chip ----

OrraPipelineStepChip::OrraPipelineStepChip(const OrraPipelineStep& step, QWidget* parent)
    : QAbstractButton(parent), step_(step) {
    makeNavigationButton(this, qs(step.label));
    setToolTip(qs(step.label));
    setFocusRingShape(*this, kCapsuleRadius);
}

void OrraPipelineStepChip::setMarks(bool active, bool done) {
    if (active == active_ && done == done_) return;
    active_ = active;
    done_ = done;
    setChecked(active);
    updateGeometry();
    update();
}

QSize OrraPipelineStepChip::sizeHint() const {
    const int padding = active_ ? 10 : 4;
    int width = padding * 2 + 24;
    if (active_) width += 6 + QFontMetrics(kitFont(12, QFont::DemiBold)).horizontalAdvance(text());
    return {width, 24 + 8};
}

void OrraPipelineStepChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QColor indigo = Color::orraStudioIndigo().resolved(pal);
    if (active_) {
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(capsule, withAlpha(indigo, 0.12));
    }
    const int padding = active_ ? 10 : 4;
    const QRectF badge(padding, (height() - 24) / 2.0, 24, 24);
    QColor fill = active_ ? indigo : done_ ? SystemColor::green().resolved(pal) : QColor(0, 0, 0, qRound(255 * 0.08));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(badge);
    if (done_ && !active_) {
        drawCheckmark(painter, badge, Qt::white);
    } else {
        painter.setFont(kitFont(11, QFont::Bold));
        painter.setPen(active_ ? QColor(Qt::white) : foreground(TextStyle::secondary, pal));
        painter.drawText(badge, Qt::AlignCenter, integerText(step_.number));
    }
    if (active_) {
        painter.setFont(kitFont(12, QFont::DemiBold));
        painter.setPen(foreground(TextStyle::primary, pal));
        const QRectF text(badge.right() + 6, 0, width() - badge.right() - 6 - padding, height());
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, this->text());
    }
}

// ---- step bar ----

OrraPipelineStepperBar::OrraPipelineStepperBar(OrraStudioState& state, QWidget* parent)
    : QWidget(parent), state_(state) {
    // The bar is white in both appearances.
    setPalette(Appearance::surfacePalette());
    setObjectName(QStringLiteral("pipelineStepperBar"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 1);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes to the chips, not their strip
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* strip = new QWidget;
    strip->setAutoFillBackground(false);
    row_ = new QHBoxLayout(strip);
    row_->setContentsMargins(16, 10, 16, 10);
    row_->setSpacing(6);
    row_->addStretch();
    scroll->setWidget(strip);
    strip->setAutoFillBackground(false); // setWidget turned it on
    scroll->setFixedHeight(24 + 8 + 20);
    outer->addWidget(scroll);
    focus_ = new FocusGroup(Qt::Horizontal, this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    connect(&state_, &OrraStudioState::activePipelineStepIDChanged, this, [this] { refresh(); });
    connect(&state_, &OrraStudioState::manifestChanged, this, [this] { refresh(); });
    refresh();
}

void OrraPipelineStepperBar::rebuild(const std::vector<OrraPipelineStep>& steps) {
    for (auto* chip : chips_) {
        row_->removeWidget(chip);
        chip->hide(); // not drawn under the new chips until it is deleted
        chip->deleteLater();
    }
    chips_.clear();
    int at = 0;
    for (const auto& step : steps) {
        auto* chip = new OrraPipelineStepChip(step);
        const OrraPipelineStepID id = step.id;
        connect(chip, &QAbstractButton::clicked, this, [this, id] { state_.goToPipelineStep(id); });
        row_->insertWidget(at++, chip, 0, Qt::AlignVCenter);
        chips_.push_back(chip);
    }
    focus_->setButtons({chips_.begin(), chips_.end()});
    ids_ = idsOf(steps);
}

void OrraPipelineStepperBar::refresh() {
    const auto steps = OrraPipelineBuilder::steps(state_.selectedStudyDesign());
    if (idsOf(steps) != ids_) rebuild(steps);
    const auto active = state_.activePipelineStep();
    const int activeNumber = active ? active->number : 0;
    for (auto* chip : chips_) {
        chip->setMarks(chip->step().id == state_.activePipelineStepID(), chip->step().number < activeNumber);
        if (chip->isActiveStep()) focus_->setCurrent(chip);
    }
}

void OrraPipelineStepperBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Color::surface().resolved(*this));
    painter.fillRect(QRect(0, height() - 1, width(), 1), Color::studioLine().resolved(false));
}

// ---- sidebar row ----

OrraPipelineSidebarRow::OrraPipelineSidebarRow(const OrraPipelineStep& step, QWidget* parent)
    : QAbstractButton(parent), step_(step) {
    makeNavigationButton(this, qs(step.label));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The ring goes round the row's rounded highlight.
    setFocusRingShape(*this, 6, QMargins(4, 0, 4, 0));
}

void OrraPipelineSidebarRow::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    setChecked(active);
    update();
}

QString OrraPipelineSidebarRow::tagText() const { return qs(tag(chipStrand(step_.id))); }

QColor OrraPipelineSidebarRow::tagColour() const {
    switch (chipStrand(step_.id)) {
    case OrraPipelineStrand::quan: return SystemColor::blue().resolved(palette());
    case OrraPipelineStrand::qual: return SystemColor::purple().resolved(palette());
    case OrraPipelineStrand::mixed: return SystemColor::green().resolved(palette());
    case OrraPipelineStrand::setup:
    case OrraPipelineStrand::neutral: break;
    }
    return foreground(TextStyle::secondary, palette());
}

QSize OrraPipelineSidebarRow::sizeHint() const {
    const int textHeight = QFontMetrics(kitFont(13)).height() + 2 + QFontMetrics(kitFont(10, QFont::Bold)).height();
    return {160, std::max(22, textHeight) + 8 + 4};
}

void OrraPipelineSidebarRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QColor indigo = Color::orraStudioIndigo().resolved(pal);
    if (active_) {
        QPainterPath back;
        back.addRoundedRect(QRectF(rect()).adjusted(4, 0, -4, 0), 6, 6);
        painter.fillPath(back, withAlpha(indigo, 0.10));
    }
    const QRectF badge(12, (height() - 22) / 2.0, 22, 22);
    painter.setPen(Qt::NoPen);
    painter.setBrush(active_ ? indigo : withAlpha(foreground(TextStyle::primary, pal), 0.06));
    painter.drawEllipse(badge);
    painter.setFont(kitFont(11, QFont::Bold));
    painter.setPen(active_ ? QColor(Qt::white) : foreground(TextStyle::secondary, pal));
    painter.drawText(badge, Qt::AlignCenter, integerText(step_.number));

    const QFont labelFont = kitFont(13, active_ ? QFont::DemiBold : QFont::Normal);
    const QFont tagFont = kitFont(10, QFont::Bold);
    const int labelHeight = QFontMetrics(labelFont).height();
    const int tagHeight = QFontMetrics(tagFont).height();
    const double top = (height() - labelHeight - 2 - tagHeight) / 2.0;
    const double left = badge.right() + 10;
    const double available = width() - left - 8;
    painter.setFont(labelFont);
    painter.setPen(foreground(TextStyle::primary, pal));
    painter.drawText(QRectF(left, top, available, labelHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(labelFont).elidedText(text(), Qt::ElideRight, qRound(available)));
    painter.setFont(tagFont);
    painter.setPen(tagColour());
    painter.drawText(QRectF(left, top + labelHeight + 2, available, tagHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     tagText());
}

// ---- design segment ----

OrraDesignSegment::OrraDesignSegment(OrraStudyDesign design, QWidget* parent)
    : QAbstractButton(parent), design_(design) {
    makeNavigationButton(this, qs(shortLabel(design)));
    setToolTip(text());
    setFocusRingShape(*this, 8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void OrraDesignSegment::setSelectedDesign(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    setChecked(selected);
    update();
}

QSize OrraDesignSegment::sizeHint() const {
    const QFontMetrics metrics(kitFont(11, QFont::DemiBold));
    return {metrics.horizontalAdvance(text()) + 4, metrics.height() + 14};
}

void OrraDesignSegment::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (selected_) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, Color::orraStudioIndigo().resolved(palette()));
    }
    // A narrow sidebar gets a slightly smaller type before the name is shortened.
    const QFont::Weight weight = selected_ ? QFont::DemiBold : QFont::Medium;
    QFont font = kitFont(11, weight);
    for (int size = 10; size >= 9 && QFontMetrics(font).horizontalAdvance(text()) > width() - 4; --size) {
        font = kitFont(size, weight);
    }
    painter.setFont(font);
    painter.setPen(selected_ ? QColor(Qt::white) : foreground(TextStyle::secondary, palette()));
    painter.drawText(rect(), Qt::AlignCenter, QFontMetrics(font).elidedText(text(), Qt::ElideRight, width()));
}

// ---- sidebar ----

OrraPipelineSidebar::OrraPipelineSidebar(OrraStudioState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("pipelineSidebar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(14);

    auto* title = new KitLabel(QStringLiteral("Orra Studio"), kitFont(13, QFont::Bold), TextStyle::primary);
    title->setContentsMargins(14, 0, 14, 0);
    column->addWidget(title);

    auto* card = new DesignCard;
    card->setPalette(Appearance::surfacePalette());
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(12, 12, 12, 12);
    cardColumn->setSpacing(10);
    cardColumn->addWidget(new KitLabel(QStringLiteral("STUDY DESIGN"), kitFont(10, QFont::Bold), TextStyle::secondary));
    auto* segmentRow = new SegmentRow;
    auto* segments = new QHBoxLayout(segmentRow);
    segments->setContentsMargins(4, 4, 4, 4);
    segments->setSpacing(4);
    for (OrraStudyDesign design : vantrel::allCases<OrraStudyDesign>()) {
        auto* segment = new OrraDesignSegment(design);
        connect(segment, &QAbstractButton::clicked, this, [this, design] { state_.applyStudyDesign(design); });
        segments->addWidget(segment, 1);
        segments_.push_back(segment);
    }
    cardColumn->addWidget(segmentRow);
    segmentFocus_ = new FocusGroup(Qt::Horizontal, this);
    segmentFocus_->setButtons({segments_.begin(), segments_.end()});
    rowFocus_ = new FocusGroup(Qt::Vertical, this);
    description_ = new KitLabel(QString(), kitFont(11), TextStyle::secondary);
    description_->setWordWrap(true);
    cardColumn->addWidget(description_);
    auto* cardHolder = new QWidget;
    auto* holderRow = new QHBoxLayout(cardHolder);
    holderRow->setContentsMargins(12, 0, 12, 0);
    holderRow->addWidget(card);
    column->addWidget(cardHolder);

    auto* caption = new KitLabel(QStringLiteral("WORKFLOW"), kitFont(10, QFont::Bold), TextStyle::secondary);
    caption->setContentsMargins(14, 0, 14, 0);
    column->addWidget(caption);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes to the rows, not their list
    scroll->viewport()->setAutoFillBackground(false);
    styleScrollIndicators(scroll);
    auto* listPage = new QWidget;
    listPage->setAutoFillBackground(false);
    list_ = new QVBoxLayout(listPage);
    list_->setContentsMargins(0, 0, 0, 8);
    list_->setSpacing(0);
    list_->addStretch();
    scroll->setWidget(listPage);
    listPage->setAutoFillBackground(false); // setWidget turned it on
    column->addWidget(scroll, 1);

    connect(&state_, &OrraStudioState::activePipelineStepIDChanged, this, [this] { refresh(); });
    connect(&state_, &OrraStudioState::manifestChanged, this, [this] { refresh(); });
    refresh();
}

void OrraPipelineSidebar::rebuild(const std::vector<OrraPipelineStep>& steps) {
    for (auto* row : rows_) {
        list_->removeWidget(row);
        row->hide(); // not drawn under the new rows until it is deleted
        row->deleteLater();
    }
    rows_.clear();
    int at = 0;
    for (const auto& step : steps) {
        if (step.id == OrraPipelineStepID::start) continue;
        auto* row = new OrraPipelineSidebarRow(step);
        const OrraPipelineStepID id = step.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] { state_.goToPipelineStep(id); });
        list_->insertWidget(at++, row);
        rows_.push_back(row);
    }
    rowFocus_->setButtons({rows_.begin(), rows_.end()});
    ids_ = idsOf(steps);
}

void OrraPipelineSidebar::refresh() {
    const OrraStudyDesign design = state_.selectedStudyDesign();
    const auto steps = OrraPipelineBuilder::steps(design);
    if (idsOf(steps) != ids_) rebuild(steps);
    for (auto* segment : segments_) {
        segment->setSelectedDesign(segment->design() == design);
        if (segment->isSelectedDesign()) segmentFocus_->setCurrent(segment);
    }
    description_->setText(qs(startDescription(design)));
    for (auto* row : rows_) {
        row->setActive(row->step().id == state_.activePipelineStepID());
        if (row->isActiveStep()) rowFocus_->setCurrent(row);
    }
}

void OrraPipelineSidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Color::studioSidebar().resolved(*this));
}

} // namespace orra
