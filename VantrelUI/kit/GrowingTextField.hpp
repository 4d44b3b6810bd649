#pragma once

// A plain-text field whose height follows its wrapped lines between
// minimumLines and maximumLines (scrolling beyond); Tab moves the focus. Its
// look (border, colours) is the screen's to set. A text holding a word longer
// than any line wraps anywhere, the rest at word boundaries.

#include <QPlainTextEdit>

namespace orra {

class GrowingTextField : public QPlainTextEdit {
public:
    GrowingTextField(const QString& placeholder, int minimumLines, int maximumLines, QWidget* parent = nullptr);

    // Sets the text without a user's edit being reported by textChanged.
    void setTextQuietly(const QString& text);
    int visibleLines() const { return lines_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();
    void chooseWrap(const QTextDocument* text);
    void applyWrap(bool overlong);
    void slimScrollBar();
    bool certainlyScrolls(qsizetype characters) const;
    int minimumLines_;
    int maximumLines_;
    int lines_ = 0;
    bool slimBar_ = false;
};

} // namespace orra
