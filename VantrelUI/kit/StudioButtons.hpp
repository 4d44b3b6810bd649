#pragma once

// Buttons in the styles the screens name: bordered (the standard button),
// bordered prominent (a tinted fill with white text), plain and borderless
// (no frame), link (accent text) and destructive (red text). The kit paints
// them itself, resolving every colour at drawing time from the palette in
// effect, so a button on a white card and one on the page both stay readable
// and follow appearance changes. An optional symbol precedes the text. Space,
// Return and Enter press the focused button (KeyboardAccess).

#include "VantrelUI/kit/StudioColor.hpp"

#include <QPushButton>

#include <optional>
#include <string>

namespace orra {

enum class ButtonStyle { bordered, borderedProminent, plain, borderless, link, destructive };

class StudioButton : public QPushButton {
public:
    StudioButton(const QString& text, ButtonStyle style, const std::string& symbol = {},
                 const std::optional<StudioColor>& tint = std::nullopt, QWidget* parent = nullptr);

    ButtonStyle buttonStyle() const { return style_; }
    const std::string& symbol() const { return symbol_; }
    // The tint of a prominent fill, a link or a destructive text.
    QColor tintColour() const;
    // The colour the text is drawn in now.
    QColor textColour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QMargins padding() const;
    ButtonStyle style_;
    std::string symbol_;
    std::optional<StudioColor> tint_;
};

} // namespace orra
