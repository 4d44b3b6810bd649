#pragma once

// The small controls of the report settings card: a painted on/off switch
// with its label, a stepper (label, minus and plus) that keeps its own
// changes within a range, and a plain-text field that grows with its lines
// between a minimum and a maximum.

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace orra {

class KitLabel;

// A checkable button drawn as a switch track with a knob, followed by its text.
class OrraSwitch : public QAbstractButton {
public:
    static constexpr int trackWidth = 30;
    static constexpr int trackHeight = 18;
    static constexpr int gap = 8;

    explicit OrraSwitch(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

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

// A plain-text field whose height follows its laid-out lines, clamped to
// [minimumLines, maximumLines]; beyond that it scrolls. Tab moves the focus.
class OrraGrowingTextField : public QPlainTextEdit {
public:
    OrraGrowingTextField(int minimumLines, int maximumLines, QWidget* parent = nullptr);

    int visibleLines() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
    int minimumLines_;
    int maximumLines_;
};

} // namespace orra
