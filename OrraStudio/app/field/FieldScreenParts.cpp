#include "OrraStudio/app/field/FieldScreenParts.hpp"

#include "OrraStudio/app/common/SetupScreenParts.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/Appearance.hpp"
#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/LineField.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace orra::field {

std::string str(const QString& text) { return text.toStdString(); }

QLineEdit* lineField(const QString& placeholder, const QString& name, TextWrite write) {
    QLineEdit* field = makeLineField(placeholder);
    field->setObjectName(name);
    field->setAccessibleName(placeholder);
    QObject::connect(field, &QLineEdit::textEdited, field, [write = std::move(write)](const QString& text) { write(str(text)); });
    return field;
}

GrowingTextField* textField(const QString& placeholder, const QString& name, int minLines, int maxLines, TextWrite write) {
    auto* field = new GrowingTextField(placeholder, minLines, maxLines);
    field->setObjectName(name);
    // Only the user's typing writes; text put in by showText() does not.
    QObject::connect(field, &QPlainTextEdit::textChanged, field, [field, write = std::move(write)] {
        if (field->property("showing").toBool()) return;
        write(str(field->toPlainText()));
    });
    return field;
}

OrraSwitch* switchField(const QString& label, const QString& name, std::function<void(bool)> write) {
    auto* field = new OrraSwitch(label);
    field->setObjectName(name);
    QObject::connect(field, &OrraSwitch::clicked, field, std::move(write));
    return field;
}

void showText(QLineEdit* field, const std::string& text) {
    const QString value = qs(text);
    if (field->text() == value || (field->hasFocus() && !field->isReadOnly())) return;
    field->setText(value);
}

void showText(QPlainTextEdit* field, const std::string& text) {
    const QString value = qs(text);
    if (field->toPlainText() == value || field->hasFocus()) return;
    field->setProperty("showing", true);
    field->setPlainText(value);
    field->setProperty("showing", false);
}

void showFlag(OrraSwitch* field, bool value) {
    if (field->isChecked() != value) field->setChecked(value);
}

RoundedBox::RoundedBox(StudioColor fill, int radius, QWidget* parent)
    : QWidget(parent), fill_(std::move(fill)), radius_(radius) {
    // A white box keeps the light text colours in the dark appearance.
    if (fill_ == Color::surface()) setPalette(Appearance::surfacePalette());
}

void RoundedBox::setFill(StudioColor fill) {
    if (fill == fill_) return;
    fill_ = std::move(fill);
    update();
}

void RoundedBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.fillPath(path, fill_.resolved(*this));
}

QVBoxLayout* makePage(QWidget* owner, const QString& name, int maxWidth, int margin, int spacing) {
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    styleScrollIndicators(scroll);
    outer->addWidget(scroll);
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    scroll->setWidget(page);
    setup::nameScrolledPage(*scroll, name);
    scroll->viewport()->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(margin, margin, margin, margin);
    auto* block = new QWidget;
    block->setMaximumWidth(maxWidth);
    row->addStretch(0);
    row->addWidget(block, 1);
    row->addStretch(0);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->setAlignment(Qt::AlignTop);
    return column;
}

QWidget* selectCaseEmptyState(QWidget* extra) {
    auto* box = new QWidget;
    box->setMinimumHeight(280);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(16);
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(new KitLabel(QStringLiteral("Select a case to begin"), kitFont(22, QFont::Bold), TextStyle::primary),
                      0, Qt::AlignHCenter);
    auto* note = new KitLabel(QStringLiteral("Choose a case from the dropdown above to view or collect its data. For "
                                             "confidentiality, nothing is shown until you pick a case."),
                              kitFont(14), TextStyle::secondary);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignHCenter);
    note->setMaximumWidth(420);
    column->addWidget(note, 0, Qt::AlignHCenter);
    if (extra) column->addWidget(extra, 0, Qt::AlignHCenter);
    return box;
}

FieldScreen::FieldScreen(OrraStudioState& state, QWidget* parent) : QWidget(parent), state_(state) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void FieldScreen::start() {
    refresh();
    connect(&state_, &OrraStudioState::fieldWorkspaceStorageChanged, this, [this] { refresh(); });
}

void FieldScreen::refresh() {
    const std::string current = shape();
    if (built_ && current == builtShape_) {
        refreshValues();
        return;
    }
    // Laid out again: the field being typed in keeps its focus and cursor,
    // and the page (every scroll area, in order) its scroll position.
    std::vector<QPoint> scrolled;
    if (body_) {
        for (const auto* area : body_->findChildren<QScrollArea*>())
            scrolled.emplace_back(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
    }
    QString focusedName;
    int cursor = -1;
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        focusedName = focused->objectName();
        if (auto* line = qobject_cast<QLineEdit*>(focused)) cursor = line->cursorPosition();
        if (auto* text = qobject_cast<QPlainTextEdit*>(focused)) cursor = text->textCursor().position();
    }
    if (body_) {
        // Out of the tree at once (no lookup finds its fields again), deleted
        // once the signal that led here has returned.
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    body_ = new QWidget(this);
    auto* inner = new QVBoxLayout(body_);
    inner->setContentsMargins(0, 0, 0, 0);
    build(inner);
    static_cast<QVBoxLayout*>(layout())->addWidget(body_);
    named_.clear();
    for (QWidget* widget : body_->findChildren<QWidget*>())
        if (const QString name = widget->objectName(); !name.isEmpty() && !named_.contains(name)) named_.insert(name, widget);
    builtShape_ = current;
    built_ = true;
    refreshValues();
    restoreScrolling(scrolled);
    if (focusedName.isEmpty()) return;
    if (auto* again = named<QWidget>(focusedName)) {
        again->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(again); line && cursor >= 0) line->setCursorPosition(cursor);
        if (auto* text = qobject_cast<QPlainTextEdit*>(again); text && cursor >= 0) {
            QTextCursor place = text->textCursor();
            place.setPosition(std::min(cursor, static_cast<int>(text->toPlainText().size())));
            text->setTextCursor(place);
        }
    }
}

void FieldScreen::focusNamed(const QString& name) const {
    if (auto* widget = named<QWidget>(name)) widget->setFocus(Qt::OtherFocusReason);
}

void FieldScreen::restoreScrolling(const std::vector<QPoint>& scrolled) {
    if (std::none_of(scrolled.begin(), scrolled.end(), [](QPoint at) { return !at.isNull(); })) return;
    // The new page is laid out now, not at the next turn of the event loop, so
    // that its scroll ranges hold the old positions before anything is drawn.
    if (isVisible()) {
        layout()->activate();
        body_->show();
    }
    const auto areas = body_->findChildren<QScrollArea*>();
    for (std::size_t i = 0; i < scrolled.size() && i < static_cast<std::size_t>(areas.size()); ++i) {
        areas[static_cast<qsizetype>(i)]->horizontalScrollBar()->setValue(scrolled[i].x());
        areas[static_cast<qsizetype>(i)]->verticalScrollBar()->setValue(scrolled[i].y());
    }
}

} // namespace orra::field
