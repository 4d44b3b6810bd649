#include "VantrelUI/kit/GrowingTextField.hpp"

#include "VantrelUI/kit/KitText.hpp"

#include <QAbstractTextDocumentLayout>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

namespace orra {

GrowingTextField::GrowingTextField(const QString& placeholder, int minimumLines, int maximumLines, QWidget* parent)
    : QPlainTextEdit(parent), minimumLines_(minimumLines), maximumLines_(std::max(minimumLines, maximumLines)) {
    setPlaceholderText(placeholder);
    setTabChangesFocus(true);
    setFont(kitFont(13));
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    styleScrollIndicators(this);
    // The document's signal, not textChanged: it also follows a text set while
    // the field's signals are blocked.
    connect(document(), &QTextDocument::contentsChanged, this, [this] { fit(); });
    fit();
}

void GrowingTextField::setTextQuietly(const QString& text) {
    if (text == toPlainText()) return;
    const QSignalBlocker quiet(this);
    setPlainText(text);
}

void GrowingTextField::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    fit();
}

void GrowingTextField::fit() {
    // Wrapped lines of every block, as laid out at the current width.
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    }
    lines = std::clamp(lines, minimumLines_, maximumLines_);
    const int frame = 2 * frameWidth() + static_cast<int>(2 * document()->documentMargin()) + contentsMargins().top() +
                      contentsMargins().bottom();
    const int height = lines * fontMetrics().lineSpacing() + frame;
    lines_ = lines;
    if (this->height() != height || minimumHeight() != height) setFixedHeight(height);
}

} // namespace orra
