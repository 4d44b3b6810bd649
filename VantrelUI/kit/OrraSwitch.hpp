#pragma once

// An on/off switch with its label: a checkable button drawn as a track with a
// knob, followed by its text as written (an "&" in it is text).

#include <QAbstractButton>

namespace orra {

class OrraSwitch : public QAbstractButton {
public:
    static constexpr int trackWidth = 30;
    static constexpr int trackHeight = 18;
    static constexpr int gap = 8;

    explicit OrraSwitch(const QString& text, QWidget* parent = nullptr);
    void setLabel(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace orra
