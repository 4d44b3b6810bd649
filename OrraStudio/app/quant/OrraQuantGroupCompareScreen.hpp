#pragma once

// The inferential step: one numeric outcome compared across the levels of one
// grouping variable. Tiles with the omnibus figures, the groups' means and
// SDs, the interpretation with its warnings, and up to 20 post-hoc pairs.
// The two choices live in the project's quantitative settings; the result is
// the state's, kept on its inputs. On a large dataset the comparison runs on a
// worker: a busy line shows meanwhile and the pickers stay responsive.

#include <QWidget>

#include <utility>

class QComboBox;

namespace vantrel {
struct GroupComparisonAnalysisResult;
}

namespace orra {

class OrraStudioState;
class StudioCard;

namespace quant {
class TileGrid;
class TextRowsView;
class EvidenceList;
} // namespace quant

class OrraQuantGroupCompareScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPostHocRowLimit = 20;

    // Title and value of the effect-size tile: the effect size shown beside the
    // selected test, over the groups it compared (η² of their classic sums of
    // squares, "—" without them; under Kruskal-Wallis its ε², titled so).
    static std::pair<QString, QString> effectSizeTile(const vantrel::GroupComparisonAnalysisResult& result);

    explicit OrraQuantGroupCompareScreen(OrraStudioState& state, QWidget* parent = nullptr);
    ~OrraQuantGroupCompareScreen() override;

    void appear();
    void refresh();

    QWidget* page() const;
    QComboBox* outcomePicker() const;
    QComboBox* groupPicker() const;
    quant::TileGrid* tiles() const;
    StudioCard* notReadyCard() const;
    QWidget* results() const;
    // Shown while the comparison of a large dataset runs on a worker.
    QWidget* busyIndicator() const;
    quant::TextRowsView* groupRows() const;
    quant::EvidenceList* interpretation() const;
    StudioCard* postHocCard() const;
    quant::TextRowsView* postHocRows() const;

private:
    struct Parts;
    OrraStudioState& state_;
    Parts* parts_ = nullptr;
};

} // namespace orra
