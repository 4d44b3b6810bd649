#pragma once

// The Data Map's table: the dataset's variables that pass the search text and
// the role filter, in dataset order, one row each. Reads the workspace state
// afresh on every call; a role picked in the Strand column goes to the state's
// setStrand. The delegate paints every cell and makes one role picker only
// for the row being edited.

#include "project-model/roles/OrraVariableStrand.hpp"

#include "VantrelUI/kit/StudioColor.hpp"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include <optional>
#include <string>
#include <vector>

namespace orra {

class OrraStudioState;

class OrraVariableRolesModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { variableColumn, strandColumn, inferredColumn, sampleColumn, missingColumn, columnCount_ };
    // The role of a row as its OrraVariableStrand raw value, for the Strand and Inferred columns.
    static constexpr int StrandRole = Qt::UserRole + 1;
    // The variable's label (absent or empty: an invalid QVariant), for the Variable column.
    static constexpr int LabelRole = Qt::UserRole + 2;

    explicit OrraVariableRolesModel(OrraStudioState& state, QObject* parent = nullptr);

    void setSearchText(const QString& text);
    void setFilterStrand(std::optional<OrraVariableStrand> strand);
    const QString& searchText() const { return searchText_; }
    std::optional<OrraVariableStrand> filterStrand() const { return filterStrand_; }

    // Recomputes the visible rows from the state: rows that stay keep their
    // places' data refreshed; a changed list resets the model.
    void refresh();

    // Indices into the dataset's variables, in order.
    const std::vector<std::size_t>& visibleRows() const { return visible_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    std::vector<std::size_t> computeVisible() const;
    OrraStudioState& state_;
    QString searchText_;
    std::optional<OrraVariableStrand> filterStrand_;
    std::vector<std::size_t> visible_;
};

// The badge colour of a role.
StudioColor strandColour(OrraVariableStrand strand);

class OrraVariableRolesDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The natural width of a role badge with this text: the text and 8 on each side.
    static int badgeWidth(const QString& text);
    // The text a badge of that width shows: whole where it fits, else elided.
    static QString badgeText(const QString& text, int width);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace orra
