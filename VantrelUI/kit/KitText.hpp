#pragma once

// Text and symbols as the kit draws them: pixel-sized fonts of the
// application's family, plain-text labels that wrap and take their colour
// from a text style or a tint resolved against the palette in effect, and a
// symbol drawn the same way.

#include "VantrelUI/kit/StudioColor.hpp"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QFont>
#include <QLabel>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orra {

// The application's font family at a pixel size and weight. Tabular digits
// come from a fixed-pitch family where the application font has proportional ones.
QFont kitFont(int pixelSize, QFont::Weight weight = QFont::Normal);
QFont kitDigitsFont(int pixelSize, QFont::Weight weight = QFont::Normal);
// The font in italics where its italic faces draw every character of the
// text, else upright: a script that the installed italic faces lack (DejaVu
// Sans has no oblique Arabic) would otherwise show as boxes.
QFont italicWhereLegible(QFont font, const QString& text);

// Text of the engine and project model (UTF-8) as Qt text.
QString qs(std::string_view text);
// A user's text as a screen reader is given it, in a name or description
// built from it (a code, a question, a quote, a variable, a file): on one
// line, without control characters and escape sequences, which would be
// spoken or passed on to a braille display as raw codes (BEL, ESC).
QString accessibleText(const QString& text);
// Text shown as written on a button, check box or menu item, where a lone
// "&" would otherwise mark a mnemonic and vanish: "R&D" stays "R&D" on screen
// and for a screen reader.
QString literalMnemonicText(const QString& text);
// For a button that draws its own text: the text as written, the same name for
// a screen reader, and no Alt shortcut taken from an "&" in it (a code or
// project named "R&D" would otherwise answer to Alt+D).
void setLiteralButtonText(QAbstractButton& button, const QString& text);
// A whole number as the screens show it: plain decimal digits, no grouping.
QString integerText(std::int64_t value);
// A count and its noun, singular for exactly one: "1 case", "3 cases".
QString countText(std::int64_t value, std::string_view singular, std::string_view plural);

// Slim scroll bars without arrows, in the palette's mid colour, for the
// scroll areas of the screens ("visible scroll indicators").
void styleScrollIndicators(QAbstractScrollArea* area);
// One such bar.
void styleScrollIndicator(QScrollBar* bar);

class KitLabel : public QLabel {
public:
    // A label in a text style (primary, secondary, tertiary)...
    KitLabel(const QString& text, const QFont& font, TextStyle style, QWidget* parent = nullptr);
    // ...or in a tint.
    KitLabel(const QString& text, const QFont& font, const StudioColor& tint, QWidget* parent = nullptr);

    void setTextStyle(TextStyle style);
    void setTint(const StudioColor& tint);
    // The colour the label draws its text in now.
    QColor textColour() const { return palette().color(QPalette::WindowText); }

    // A wrapping label asks for its text on one line, up to its maximum width,
    // so it is never narrower than needed where a layout aligns it.
    QSize sizeHint() const override;
    // Wraps within the maximum width even when offered more.
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void syncColour();
    TextStyle style_ = TextStyle::primary;
    std::optional<StudioColor> tint_;
    bool syncing_ = false;
};

// A symbol in a square box, centred, in a tint resolved at drawing time.
class SymbolView : public QWidget {
public:
    SymbolView(std::string symbol, int box, int glyph, QFont::Weight weight, const StudioColor& tint,
               QWidget* parent = nullptr);
    const std::string& symbol() const { return symbol_; }
    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    int box_;
    int glyph_;
    QFont::Weight weight_;
    StudioColor tint_;
};

} // namespace orra
