#pragma once

// The workspace's questions as Qt message boxes, modal to the window.

#include "OrraStudio/state/Alerts.hpp"

class QWidget;

namespace orra {

class QtAlerts : public Alerts {
public:
    // Boxes are modal to the window of parent (none: application modal).
    explicit QtAlerts(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    bool confirm(const ConfirmationRequest& request) override;
    ChoiceAnswer choose(const ChoiceRequest& request) override;

private:
    QWidget* parent_;
};

} // namespace orra
