#pragma once

// The landing page of integration: three tiles on how ready each strand is,
// the buttons to the joint display, convergence and rigor screens (they change
// the selection, not the active step), and the study design card when the
// manifest names a design. Reads the state; writes only the selection.

#include "OrraStudio/state/OrraStudioScreen.hpp"

#include <QAbstractButton>
#include <QWidget>

#include <string>
#include <vector>

class QGridLayout;

namespace orra {

class KitLabel;
class MetricTile;
class OrraStudioState;
class StudioCard;

// One row of the workflow card: symbol and title, the detail, a chevron.
class IntegrationNavButton : public QAbstractButton {
public:
    IntegrationNavButton(const QString& title, const std::string& symbol, const QString& detail,
                         QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class OrraIntegrationOverviewView : public QWidget {
public:
    explicit OrraIntegrationOverviewView(OrraStudioState& state, QWidget* parent = nullptr);

    void refresh();

    // Quant, Qual and Rigor, in that order.
    const std::vector<MetricTile*>& tiles() const { return tiles_; }
    const std::vector<IntegrationNavButton*>& workflowButtons() const { return buttons_; }
    // Hidden while the manifest names no design.
    StudioCard* designCard() const { return designCard_; }
    KitLabel* designText() const { return designText_; }

private:
    OrraStudioState& state_;
    QGridLayout* grid_ = nullptr;
    std::vector<MetricTile*> tiles_;
    std::vector<IntegrationNavButton*> buttons_;
    StudioCard* designCard_ = nullptr;
    KitLabel* designText_ = nullptr;
};

} // namespace orra
