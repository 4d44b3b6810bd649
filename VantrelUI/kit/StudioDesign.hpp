#pragma once

// The titled card every page section sits in, and the small status chip.
// Both are fixed at creation: screens pass texts, a symbol name and a tint;
// the kit fixes sizes, spacing, fonts and surfaces.

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioColor.hpp"

#include <QWidget>

#include <optional>
#include <string>

class QBoxLayout;

namespace orra {

// A white card with a header (title, optional tag chip, hairline) over its
// content. The card takes ownership of content (nullptr: an empty body). The
// card stays white in both appearances, so its title and its content use the
// light surface palette and stay readable in the dark appearance.
class StudioCard : public QWidget {
public:
    StudioCard(const QString& title, const std::optional<QString>& tag, QWidget* content, QWidget* parent = nullptr);

    QString title() const { return title_; }
    const std::optional<QString>& tag() const { return tag_; }
    QWidget* content() const { return content_; }
    KitLabel* titleLabel() const { return titleLabel_; }
    KitLabel* tagChip() const { return tagChip_; }
    // The content takes all the height the card is given (a table that
    // scrolls inside the card) instead of the card staying white below it.
    void setContentFillsHeight();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void watchParent();
    void updateShadowArea(const QRect& geometry);
    void arrangeHeader();
    QString title_;
    std::optional<QString> tag_;
    QWidget* header_ = nullptr;
    QBoxLayout* headerRow_ = nullptr;
    KitLabel* titleLabel_ = nullptr;
    KitLabel* tagChip_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* watchedParent_ = nullptr;
};

// A capsule with a symbol and a short text in the tint, on the tint at one
// tenth opacity.
class StatusPill : public QWidget {
public:
    StatusPill(const QString& text, const StudioColor& tint, const std::string& symbol, QWidget* parent = nullptr);

    QString text() const;
    KitLabel* textLabel() const { return label_; }
    SymbolView* symbolView() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StudioColor tint_;
    KitLabel* label_ = nullptr;
    SymbolView* symbol_ = nullptr;
};

} // namespace orra
