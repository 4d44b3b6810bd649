#include "VantrelUI/kit/KitText.hpp"

#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelUI/icons/SymbolImage.hpp"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>

namespace orra {

QFont kitFont(int pixelSize, QFont::Weight weight) {
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont italicWhereLegible(QFont font, const QString& text) {
    font.setItalic(true);
    // Laid out as it will be drawn, fallback faces included: a missing glyph
    // is glyph 0. Line breaks and tabs have no glyph of their own.
    QString letters = text;
    for (QChar& c : letters)
        if (c.isSpace()) c = QLatin1Char(' ');
    QTextLayout layout(letters, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        if (std::find(glyphs.begin(), glyphs.end(), 0u) != glyphs.end()) {
            font.setItalic(false);
            break;
        }
    }
    return font;
}

QFont kitDigitsFont(int pixelSize, QFont::Weight weight) {
    QFont font = kitFont(pixelSize, weight);
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(QLatin1Char('1')) == metrics.horizontalAdvance(QLatin1Char('0'))) return font;
    // The application font's digits differ in width: fall back to a family
    // whose digits are tabular (DejaVu Sans and Noto Sans are).
    for (const char* family : {"DejaVu Sans", "Noto Sans"}) {
        if (QFontDatabase::hasFamily(QString::fromLatin1(family))) {
            font.setFamilies({QString::fromLatin1(family)});
            return font;
        }
    }
    return font;
}

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString accessibleText(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const std::string_view raw(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // Line breaks and tabs stay until simplified() makes each run of them one space.
    return qs(vantrel::text::withoutControls(raw, {.lineBreaksAndTabs = true, .directionControls = true})).simplified();
}

QString literalMnemonicText(const QString& text) { return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")); }

void setLiteralButtonText(QAbstractButton& button, const QString& text) {
    button.setText(text);
    button.setShortcut(QKeySequence());
    button.setAccessibleName(accessibleText(text));
}

QString integerText(std::int64_t value) { return qs(vantrel::numtext::integer(value)); }
QString countText(std::int64_t value, std::string_view singular, std::string_view plural) {
    return qs(vantrel::numtext::count(value, singular, plural));
}

void styleScrollIndicator(QScrollBar* bar) {
    static const QString sheet = QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 0px; }"
        "QScrollBar:horizontal { background: transparent; height: 10px; margin: 0px; }"
        "QScrollBar::handle { background: palette(mid); border-radius: 3px; margin: 2px; }"
        "QScrollBar::handle:vertical { min-height: 24px; }"
        "QScrollBar::handle:horizontal { min-width: 24px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: none; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }");
    bar->setStyleSheet(sheet);
}

void styleScrollIndicators(QAbstractScrollArea* area) {
    styleScrollIndicator(area->verticalScrollBar());
    styleScrollIndicator(area->horizontalScrollBar());
}

KitLabel::KitLabel(const QString& text, const QFont& font, TextStyle style, QWidget* parent)
    : QLabel(parent), style_(style) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(font);
    setText(text);
    syncColour();
}

KitLabel::KitLabel(const QString& text, const QFont& font, const StudioColor& tint, QWidget* parent)
    : QLabel(parent), tint_(tint) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(font);
    setText(text);
    syncColour();
}

void KitLabel::setTextStyle(TextStyle style) {
    style_ = style;
    tint_.reset();
    syncColour();
}

void KitLabel::setTint(const StudioColor& tint) {
    tint_ = tint;
    syncColour();
}

QSize KitLabel::sizeHint() const {
    if (!wordWrap()) return QLabel::sizeHint();
    const QMargins margins = contentsMargins();
    const int extra = margins.left() + margins.right() + 2 * margin();
    const QFontMetrics metrics(font());
    int line = 0;
    for (const QString& part : text().split(QLatin1Char('\n'))) line = std::max(line, metrics.horizontalAdvance(part));
    const int width = std::min(line + extra + 1, maximumWidth());
    return QSize(width, heightForWidth(width));
}

int KitLabel::heightForWidth(int width) const { return QLabel::heightForWidth(std::min(width, maximumWidth())); }

void KitLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) syncColour();
}

void KitLabel::syncColour() {
    if (syncing_) return;
    syncing_ = true;
    // The window colour is inherited, so it tells the appearance this label sits in.
    const QPalette current = palette();
    const QColor colour = tint_ ? tint_->resolved(current) : foreground(style_, current);
    if (current.color(QPalette::WindowText) != colour || current.color(QPalette::Text) != colour) {
        // Only the text roles are this label's own: the rest keeps following its parent.
        QPalette own;
        own.setColor(QPalette::WindowText, colour);
        own.setColor(QPalette::Text, colour);
        setPalette(own);
    }
    syncing_ = false;
}

SymbolView::SymbolView(std::string symbol, int box, int glyph, QFont::Weight weight, const StudioColor& tint, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), box_(box), glyph_(glyph), weight_(weight), tint_(tint) {
    setFixedSize(box, box);
    setAttribute(Qt::WA_TranslucentBackground);
}

void SymbolView::paintEvent(QPaintEvent*) {
    const QPixmap image = symbols::pixmap(symbol_, glyph_, weight_, tint_.resolved(*this), devicePixelRatioF());
    if (image.isNull()) return;
    QPainter painter(this);
    painter.drawPixmap(QPoint((width() - glyph_) / 2, (height() - glyph_) / 2), image);
}

} // namespace orra
