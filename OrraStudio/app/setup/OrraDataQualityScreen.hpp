#pragma once

// The Data Quality step: a read-only missing-data diagnosis of the dataset's
// numeric quantitative variables (four summary tiles and a per-variable list of
// the variables with missing values), or an import card without a dataset.
// Below it, the notes of the dataset's import: what the file's reader noted
// (an encoding it fell back to, values it changed) and the headers and rows it
// adjusted. The page scrolls, so a long per-variable list stays reachable.

#include <QStringList>
#include <QWidget>

#include <array>
#include <vector>

namespace orra {

class OrraStudioState;
class OrraMissingnessList;

class OrraDataQualityScreen : public QWidget {
    Q_OBJECT

public:
    explicit OrraDataQualityScreen(OrraStudioState& state, QWidget* parent = nullptr);
    ~OrraDataQualityScreen() override;

    void refresh();

    QWidget* page() const;
    // The rows of the per-variable list: name, missing count, missing share and
    // the sentence naming its cells that are not numbers (empty for none).
    std::vector<std::array<QString, 4>> perVariableRows() const;
    // The four tiles' texts (value, title, detail), in order; empty when hidden.
    std::vector<std::array<QString, 3>> tileTexts() const;
    // The lines of the import notes card; empty when it is hidden.
    QStringList importNoteLines() const;

private:
    void refreshImportNotes();

    struct Parts;
    OrraStudioState& state_;
    Parts* parts_ = nullptr;
};

} // namespace orra
