#pragma once

// The kit's other common shapes: the heading block of a page, a tile with one
// large figure, an icon line with a title and an explanation, and what a card
// shows when it has nothing yet. Stateless: fixed at creation, never failing.
// Numbers reach them as text made by OrraStatFormat.

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioColor.hpp"

#include <QWidget>

#include <string>

class QLabel;

namespace orra {

// The title a page shows at its top (a header's title line): a scrolling
// page is named after it for screen readers.
void markPageTitle(QLabel& title);
bool isPageTitle(const QWidget& widget);

// Eyebrow (upper-cased, accent), title, and a subtitle that wraps at 640.
class WorkspaceHeader : public QWidget {
public:
    static constexpr int subtitleWidth = 640;
    WorkspaceHeader(const QString& eyebrow, const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    KitLabel* eyebrowLabel() const { return eyebrow_; }
    KitLabel* titleLabel() const { return title_; }
    KitLabel* subtitleLabel() const { return subtitle_; }

private:
    KitLabel* eyebrow_;
    KitLabel* title_;
    KitLabel* subtitle_;
};

// A white outlined tile: symbol badge, large value, title and detail.
class MetricTile : public QWidget {
public:
    MetricTile(const QString& title, const QString& value, const QString& detail, const std::string& symbol,
               const StudioColor& accent, QWidget* parent = nullptr);

    KitLabel* valueLabel() const { return value_; }
    KitLabel* titleLabel() const { return title_; }
    KitLabel* detailLabel() const { return detail_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KitLabel* value_;
    KitLabel* title_;
    KitLabel* detail_;
};

// A tinted symbol beside a title and a wrapped detail.
class EvidenceLine : public QWidget {
public:
    EvidenceLine(const std::string& symbol, const QString& title, const QString& detail, const StudioColor& tint,
                 QWidget* parent = nullptr);

    SymbolView* symbolView() const { return symbol_; }
    KitLabel* titleLabel() const { return title_; }
    KitLabel* detailLabel() const { return detail_; }

private:
    SymbolView* symbol_;
    KitLabel* title_;
    KitLabel* detail_;
};

// Symbol and title in the tint, the detail, then the caller's actions (taken
// over; nullptr for none).
class EmptyStateView : public QWidget {
public:
    EmptyStateView(const std::string& symbol, const QString& title, const QString& detail, const StudioColor& tint,
                   QWidget* actions, QWidget* parent = nullptr);

    KitLabel* titleLabel() const { return title_; }
    KitLabel* detailLabel() const { return detail_; }
    QWidget* actions() const { return actions_; }

private:
    KitLabel* title_;
    KitLabel* detail_;
    QWidget* actions_;
};

} // namespace orra
