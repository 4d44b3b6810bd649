/*
 * Shared pieces for the qualitative screens include a checkable capsule chip for a code and a
 * segmented picker built on an exclusive QButtonGroup. Helpers build card content and styled text
 * fields, and an add card wires a name field, a growing text field and an add button through
 * bindAddButton. A "Code the answers" button opens coding. That button's visibility is computed
 * again on each datasetChanged, and also through a retry callback handed to hasAnswersToCode while
 * the answers are still being read.
 */
#include "OrraStudio/app/qual/QualScreenParts.hpp"

#include "OrraStudio/app/common/AddButton.hpp"
#include "OrraStudio/app/common/SaveConfirmation.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/FocusRing.hpp"
#include "VantrelUI/kit/GrowingTextField.hpp"
#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/LineField.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/StudioDesign.hpp"
#include "VantrelUI/kit/TextFieldLook.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <memory>

namespace orra::qual {

namespace {
// Padding around the chip text: an 80-pixel advance in a 15-pixel-high font gives a 100 by 27
// chip.
constexpr int kChipPaddingX = 10;
constexpr int kChipPaddingY = 6;
} // namespace

CodeChip::CodeChip(const QString& name, QWidget* parent) : QAbstractButton(parent) {
    setLiteralButtonText(*this, name);
    // Checked while applied, so that a screen reader hears the state.
    setCheckable(true);
    setFont(kitFont(12, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFocusRingShape(*this, kCapsuleRadius);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Returns early when nothing changes, so repeated calls neither re-check the button nor repaint.
void CodeChip::setApplied(bool applied) {
    if (applied == applied_) return;
    applied_ = applied;
    setChecked(applied);
    update();
}

// sizeHint depends on the text width, so a new name must ask the layout to measure again.
void CodeChip::setName(const QString& name) {
    if (name == text()) return;
    setLiteralButtonText(*this, name);
    updateGeometry();
}

QSize CodeChip::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 2 * kChipPaddingX, metrics.height() + 2 * kChipPaddingY};
}

QColor CodeChip::fillColour() const {
    return applied_ ? Color::orraStudioIndigo().resolved(*this) : Color::studioBackground().resolved(*this);
}

QColor CodeChip::labelColour() const {
    // White text on the indigo fill when applied; otherwise the palette's primary foreground on
    // the pale background.
    return applied_ ? QColor(Qt::white) : foreground(TextStyle::primary, palette());
}

void CodeChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, fillColour());
    if (!applied_) {
        // A hairline keeps the pale capsule visible on the white card.
        QPainterPath outline;
        // The half-pixel inset puts the one-pixel pen inside the bounds instead of straddling the
        // edge, where half of it would be clipped.
        const QRectF inner = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
        outline.addRoundedRect(inner, inner.height() / 2, inner.height() / 2);
        painter.setPen(QPen(Color::studioLine().resolved(*this), 1));
        painter.drawPath(outline);
    }
    painter.setFont(font());
    painter.setPen(labelColour());
    // Text is centred in the rect, inset by the horizontal padding.
    painter.drawText(rect().adjusted(kChipPaddingX, 0, -kChipPaddingX, 0), Qt::AlignCenter, text());
}

// ---- segmented picker ----

namespace {

// Segments expand horizontally so they share the picker's width; the hint is only a minimum
// preference.
class Segment : public QAbstractButton {
public:
    Segment(const QString& text, QWidget* parent) : QAbstractButton(parent) {
        setText(text);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFont(kitFont(12, QFont::Medium));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 20, metrics.height() + 8};
    }

protected:
    // A checked segment gets a raised look: a translucent shape is drawn half a pixel lower, then
    // the solid shape over it, leaving a thin shadow at the bottom edge. Checked text is also
    // bolder and primary.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = isDarkAppearance(palette());
        if (isChecked()) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
            painter.fillPath(shape.translated(0, 0.5), QColor(0, 0, 0, dark ? 60 : 22));
            painter.fillPath(shape, dark ? QColor(99, 99, 104) : QColor(255, 255, 255));
        }
        QFont font = this->font();
        font.setWeight(isChecked() ? QFont::DemiBold : QFont::Medium);
        painter.setFont(font);
        painter.setPen(foreground(isChecked() ? TextStyle::primary : TextStyle::secondary, dark));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

// Each button's id equals its label index, so checkedId() doubles as the current index.
SegmentedPicker::SegmentedPicker(const QStringList& labels, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    for (int i = 0; i < labels.size(); ++i) {
        auto* segment = new Segment(labels.at(i), this);
        group_->addButton(segment, i);
        row->addWidget(segment);
        segments_.push_back(segment);
    }
    // The first segment starts selected. Setting it in code does not emit idClicked, so
    // segmentClicked only follows real clicks, and the same holds for setCurrentIndex.
    if (!segments_.empty()) segments_.front()->setChecked(true);
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedPicker::segmentClicked);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Returns -1 when no segment is checked, as with an empty label list.
int SegmentedPicker::currentIndex() const { return group_->checkedId(); }

void SegmentedPicker::setCurrentIndex(int index) {
    // Out-of-range indexes are ignored and the selection stays as it was.
    if (index < 0 || index >= static_cast<int>(segments_.size())) return;
    segments_[static_cast<std::size_t>(index)]->setChecked(true);
}

QAbstractButton* SegmentedPicker::segment(int index) const {
    return index >= 0 && index < static_cast<int>(segments_.size()) ? segments_[static_cast<std::size_t>(index)]
                                                                    : nullptr;
}

// Only the rounded track is painted here; each segment draws its own selected state on top.
void SegmentedPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkAppearance(palette());
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), 7, 7);
    painter.fillPath(track, dark ? QColor(255, 255, 255, 22) : QColor(118, 118, 128, 30));
}

// The content widget is created without a parent and the column is returned through the reference;
// the caller must place the widget, for example in a StudioCard, to give it an owner.
QWidget* makeCardContent(QVBoxLayout*& column, int spacing) {
    auto* content = new QWidget;
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return content;
}

QLineEdit* makeTextField(const QString& placeholder, const QFont& font, QWidget* parent) {
    QLineEdit* field = makeLineField(placeholder, font, parent);
    styleTextField(field);
    return field;
}

// The add card's name field takes part in bindAddButton's taken-name check through the hint label.
// On add, the typed text is read, the field is cleared without notifications, and then the name
// and text go to add.
AddCard makeAddCard(OrraStudioState& state, const AddCardText& text,
                    std::function<void(const std::string& name, const std::string& text)> add, QWidget* parent) {
    AddCard parts;
    QVBoxLayout* stack = nullptr;
    auto* content = makeCardContent(stack, 10);
    parts.name = makeTextField(text.namePlaceholder, kitFont(13), content);
    parts.name->setObjectName(text.nameObjectName);
    stack->addWidget(parts.name);
    KitLabel* taken = makeTakenNameHint(text.nameKind, content);
    stack->addWidget(taken);
    parts.text = new GrowingTextField(text.textPlaceholder, text.textMinimumLines, text.textMaximumLines, content);
    styleTextField(parts.text);
    parts.text->setObjectName(text.textObjectName);
    stack->addWidget(parts.text);
    parts.add = new StudioButton(text.buttonTitle, ButtonStyle::borderedProminent, "plus", Color::orraStudioIndigo(), content);
    auto* line = new SaveConfirmation(content);
    stack->addLayout(line->rowWith(parts.add));
    parts.card = new StudioCard(text.title, text.subtitle, content, parent);
    bindAddButton(
        state, text.title, parts.name, parts.add,
        [field = parts.text, add = std::move(add)](const QString& name) {
            const std::string typed = field->toPlainText().toStdString();
            field->setTextQuietly(QString());
            add(name.toStdString(), typed);
        },
        AddedText{content, parts.text, line, TakenNames{text.nameKind, text.nameTaken, taken}});
    return parts;
}

// Returns nullopt when qualAnswersOrStart reports the answers aren't ready, having been handed
// ready. Otherwise it returns true if any text variable has at least one answer row.
std::optional<bool> hasAnswersToCode(OrraStudioState& state, std::function<void()> ready) {
    if (!state.qualAnswersOrStart(std::move(ready))) return std::nullopt;
    const auto variables = state.qualTextVariables();
    return std::any_of(variables.begin(), variables.end(), [&](const vantrel::DataVariable& variable) {
        const auto rows = state.qualAnswerRows(variable.name);
        return rows && !rows->empty();
    });
}

// When the selected study design's pipeline has a themeByGroup step, coding opens there. Otherwise
// the selection switches to the qualCoding screen.
void openCoding(OrraStudioState& state) {
    for (const auto& step : OrraPipelineBuilder::steps(state.selectedStudyDesign())) {
        if (step.id == OrraPipelineStepID::themeByGroup) {
            state.goToPipelineStep(OrraPipelineStepID::themeByGroup);
            return;
        }
    }
    state.setSelection(OrraStudioScreen::qualCoding);
}

StudioButton* makeCodeTheAnswersButton(OrraStudioState& state, QWidget* parent) {
    auto* button = new StudioButton(QStringLiteral("Code the answers"), ButtonStyle::bordered, "highlighter",
                                    std::nullopt, parent);
    QObject::connect(button, &QAbstractButton::clicked, button, [&state] { openCoding(state); });
    // Hidden until the answers are known to be there (a large table's are read on a worker).
    const auto follow = std::make_shared<std::function<void()>>();
    *follow = [button = QPointer(button), &state, follow = std::weak_ptr(follow)] {
        if (!button) return;
        const auto again = [button, follow] {
            if (const auto ask = follow.lock(); ask && button) (*ask)();
        };
        // An unknown answer (nullopt) counts as false, so the button stays hidden until `again`
        // runs when the answers arrive.
        button->setHidden(!hasAnswersToCode(state, again).value_or(false));
    };
    QObject::connect(&state, &OrraStudioState::datasetChanged, button, [follow] { (*follow)(); });
    (*follow)();
    return button;
}

} // namespace orra::qual
