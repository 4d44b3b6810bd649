#include "VantrelUI/kit/GrowingTextField.hpp"

#include "VantrelUI/kit/KitText.hpp"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

namespace orra {

GrowingTextField::GrowingTextField(const QString& placeholder, int minimumLines, int maximumLines, QWidget* parent)
    : QPlainTextEdit(parent), minimumLines_(minimumLines), maximumLines_(std::max(minimumLines, maximumLines)) {
    setPlaceholderText(placeholder);
    // A screen reader names the field by the text it shows while empty.
    setAccessibleName(placeholder);
    setTabChangesFocus(true);
    setFont(kitFont(13));
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The slim scroll indicator is a style sheet of its own, which a page of
    // many fields pays for on each: the vertical bar takes it only once the
    // text outgrows the field, and the horizontal one is never shown.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int minimum, int maximum) {
        if (maximum > minimum) slimScrollBar();
    });
    // The document's signal, not textChanged: it also follows a text set while
    // the field's signals are blocked.
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        chooseWrap(document());
        if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn && !certainlyScrolls(document()->characterCount()))
            setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        fit();
    });
    fit();
}

namespace {

// No line of a field is this wide: a longer run without a space breaks
// within itself whichever mode wraps it.
constexpr qsizetype longestWrappedWord = 500;

template <typename Text>
bool hasOverlongWord(const Text& text) {
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > longestWrappedWord) return true;
    }
    return false;
}

} // namespace

void GrowingTextField::chooseWrap(const QTextDocument* text) {
    // Qt looks for a word boundary anew on every line of a run without one,
    // so a hand-made 100,000-character word wraps in quadratic time. Text
    // with such a word wraps anywhere, which breaks it where it would break
    // anyway; all other text keeps wrapping at word boundaries.
    bool overlong = false;
    for (QTextBlock block = text->begin(); block.isValid() && !overlong; block = block.next())
        overlong = block.length() > longestWrappedWord && hasOverlongWord(block.text());
    applyWrap(overlong);
}

void GrowingTextField::applyWrap(bool overlong) {
    const auto mode = overlong ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (wordWrapMode() != mode) setWordWrapMode(mode);
}

void GrowingTextField::slimScrollBar() {
    if (slimBar_) return;
    slimBar_ = true;
    styleScrollIndicator(verticalScrollBar());
}

bool GrowingTextField::certainlyScrolls(qsizetype characters) const {
    // Far more characters than the field's lines hold at any width a screen
    // gives it: a line holds a few hundred letters at most.
    constexpr qsizetype charactersPerLine = 400;
    return characters > charactersPerLine * maximumLines_;
}

void GrowingTextField::setTextQuietly(const QString& text) {
    if (text == toPlainText()) return;
    const QSignalBlocker quiet(this);
    // The wrap is chosen, and a text that will scroll gets its scroll
    // indicator, before the text goes in: each changes the width the text is
    // laid out at, so this way a long text is laid out once.
    applyWrap(hasOverlongWord(text));
    if (certainlyScrolls(text.size())) {
        slimScrollBar();
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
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
