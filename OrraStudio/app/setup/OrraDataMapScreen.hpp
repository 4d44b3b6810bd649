#pragma once

// The Data Map step: one research role per variable of the dataset. A readiness
// summary with counts per role, bulk assignments, a search field and a role
// filter, a table with one role picker per variable (model/view, so thousands
// of variables stay cheap), and the way on to Data Quality. Search text and
// filter live as long as the screen; every role change goes through the state.

#include <QWidget>

#include <optional>

class QTableView;
class QLineEdit;
class QComboBox;

namespace orra {

class OrraStudioState;
class OrraVariableRolesModel;

class OrraDataMapScreen : public QWidget {
    Q_OBJECT

public:
    explicit OrraDataMapScreen(OrraStudioState& state, QWidget* parent = nullptr);
    ~OrraDataMapScreen() override;

    void refresh();

    QWidget* page() const;
    QTableView* table() const;
    OrraVariableRolesModel* model() const;
    QLineEdit* searchField() const;
    QComboBox* filterPicker() const;

private:
    struct Parts;
    OrraStudioState& state_;
    Parts* parts_ = nullptr;
};

} // namespace orra
