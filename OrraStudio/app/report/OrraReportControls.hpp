#pragma once

// The report settings card's stepper (label, minus and plus), which keeps its
// own changes within a range.

#include <QAbstractButton>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace orra {

class KitLabel;

// "<label>" beside a minus and a plus button, drawn as one bordered control. A press proposes the stored
// value minus or plus one, clamped into [minimum, maximum]; a button is
// disabled where its step would not move the value inward.
class OrraStepper : public QWidget {
public:
    using Label = std::function<QString(std::int64_t)>;

    OrraStepper(std::int64_t minimum, std::int64_t maximum, Label label, QWidget* parent = nullptr);

    // Shows the stored value (even one outside the range) without proposing a change.
    void setValue(std::int64_t value);
    std::int64_t value() const { return value_; }
    // Called with the proposed value on a press.
    void onStep(std::function<void(std::int64_t)> handler) { onStep_ = std::move(handler); }

    KitLabel* label() const { return label_; }
    QAbstractButton* decrementButton() const { return minus_; }
    QAbstractButton* incrementButton() const { return plus_; }

private:
    void step(int direction);
    std::int64_t minimum_;
    std::int64_t maximum_;
    std::int64_t value_;
    Label text_;
    KitLabel* label_ = nullptr;
    QAbstractButton* minus_ = nullptr;
    QAbstractButton* plus_ = nullptr;
    std::function<void(std::int64_t)> onStep_;
};

} // namespace orra
