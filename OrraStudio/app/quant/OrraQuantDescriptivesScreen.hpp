#pragma once

// The descriptives step: pick a numeric variable and, optionally, a grouping;
// tiles with the variable's summary, its 95% interval for the mean, its mean
// and SD per group, and a table of every variable included in descriptives.
// The two choices live in the project's quantitative settings; the figures
// come from the state, which keeps them on their inputs. For a large dataset
// the state computes them on a worker: a busy line shows meanwhile.

#include <QWidget>

#include <array>
#include <vector>

class QComboBox;

namespace orra {

class OrraStudioState;
class StudioCard;

namespace quant {
class TileGrid;
class TextRowsView;
} // namespace quant

class OrraQuantDescriptivesScreen : public QWidget {
    Q_OBJECT

public:
    // The table of all variables shows this many rows at most.
    static constexpr std::size_t kTableRowLimit = 80;

    explicit OrraQuantDescriptivesScreen(OrraStudioState& state, QWidget* parent = nullptr);
    ~OrraQuantDescriptivesScreen() override;

    // Repairs the stored choices (the screen is shown), then refreshes.
    void appear();
    void refresh();

    QWidget* page() const;
    QComboBox* variablePicker() const;
    QComboBox* groupPicker() const;
    QWidget* busyIndicator() const;
    quant::TileGrid* tiles() const;
    StudioCard* intervalCard() const;
    StudioCard* groupedCard() const;
    StudioCard* tableCard() const;
    quant::TextRowsView* groupedRows() const;
    quant::TextRowsView* tableRows() const;
    // The interval card's text ("<lower> to <upper>" or its message).
    QString intervalText() const;

private:
    struct Parts;
    OrraStudioState& state_;
    Parts* parts_ = nullptr;
};

} // namespace orra
