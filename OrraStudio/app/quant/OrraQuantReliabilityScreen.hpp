#pragma once

// The scale-building step: a construct name, the missing-data rule, the
// scale-score method and the items of the scale (checkable list, model/view);
// Cronbach's alpha with item diagnostics below. Every edit goes straight to
// the project's quantitative settings; the result is the state's, kept on its
// inputs (a keystroke in the construct name relabels it without a rerun).

#include <QWidget>

class QComboBox;
class QLineEdit;
class QListView;

namespace orra {

class OrraStudioState;
class StudioCard;
class OrraReliabilityItemsModel;

namespace quant {
class TileGrid;
class TextRowsView;
class EvidenceList;
} // namespace quant

class OrraQuantReliabilityScreen : public QWidget {
    Q_OBJECT

public:
    explicit OrraQuantReliabilityScreen(OrraStudioState& state, QWidget* parent = nullptr);
    ~OrraQuantReliabilityScreen() override;

    void appear();
    void refresh();

    QWidget* page() const;
    QLineEdit* constructField() const;
    QComboBox* missingRulePicker() const;
    QComboBox* scoreMethodPicker() const;
    QListView* itemList() const;
    OrraReliabilityItemsModel* itemsModel() const;
    StudioCard* setupCard() const;
    StudioCard* selectItemsCard() const;
    QWidget* results() const;
    // "Calculating reliability…", shown while the analysis runs on a worker.
    QWidget* busyIndicator() const;
    quant::TileGrid* tiles() const;
    quant::EvidenceList* interpretation() const;
    quant::TextRowsView* itemRows() const;

private:
    struct Parts;
    OrraStudioState& state_;
    Parts* parts_ = nullptr;
};

} // namespace orra
