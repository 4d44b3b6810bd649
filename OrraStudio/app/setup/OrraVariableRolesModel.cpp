#include "OrraStudio/app/setup/OrraVariableRolesModel.hpp"

#include "OrraStudio/app/common/SetupScreenParts.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/FocusRing.hpp"
#include "VantrelUI/kit/KitText.hpp"

#include "VantrelCore/support/Text.hpp"

#include <QApplication>
#include <QFontMetricsF>
#include <QComboBox>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace orra {

namespace {

constexpr int kRowHeight = 46;

QFont badgeFont() { return kitFont(10, QFont::DemiBold); }

std::string searchKey(std::string_view text) { return vantrel::text::lowercased(vantrel::text::nfc(text)); }

QColor secondaryOn(const QPalette& palette) { return foreground(TextStyle::secondary, palette); }

} // namespace

StudioColor strandColour(OrraVariableStrand strand) {
    switch (strand) {
    case OrraVariableStrand::quantOutcome:
    case OrraVariableStrand::quantItem: return SystemColor::blue();
    case OrraVariableStrand::qualText: return SystemColor::purple();
    case OrraVariableStrand::demographic: return SystemColor::green();
    case OrraVariableStrand::identifier:
        return StudioColor(foreground(TextStyle::secondary, false), foreground(TextStyle::secondary, true));
    case OrraVariableStrand::exclude: return SystemColor::orange();
    }
    return SystemColor::gray();
}

OrraVariableRolesModel::OrraVariableRolesModel(OrraStudioState& state, QObject* parent)
    : QAbstractTableModel(parent), state_(state) {
    visible_ = computeVisible();
}

void OrraVariableRolesModel::setSearchText(const QString& text) {
    if (text == searchText_) return;
    searchText_ = text;
    refresh();
}

void OrraVariableRolesModel::setFilterStrand(std::optional<OrraVariableStrand> strand) {
    if (strand == filterStrand_) return;
    filterStrand_ = strand;
    refresh();
}

std::vector<std::size_t> OrraVariableRolesModel::computeVisible() const {
    const auto& variables = state_.dataset().variables;
    const std::string needle = searchText_.isEmpty() ? std::string() : searchKey(searchText_.toStdString());
    std::vector<std::size_t> rows;
    rows.reserve(variables.size());
    for (std::size_t i = 0; i < variables.size(); ++i) {
        const auto& variable = variables[i];
        if (filterStrand_ && strand(variable.assignedType) != *filterStrand_) continue;
        if (!needle.empty()) {
            const bool inName = searchKey(variable.name).find(needle) != std::string::npos;
            const bool inLabel = variable.label && searchKey(*variable.label).find(needle) != std::string::npos;
            if (!inName && !inLabel) continue;
        }
        rows.push_back(i);
    }
    return rows;
}

void OrraVariableRolesModel::refresh() {
    auto rows = computeVisible();
    if (rows == visible_) {
        if (!visible_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount_ - 1));
        return;
    }
    beginResetModel();
    visible_ = std::move(rows);
    endResetModel();
}

int OrraVariableRolesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(visible_.size());
}

int OrraVariableRolesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columnCount_; }

QVariant OrraVariableRolesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& variables = state_.dataset().variables;
    const std::size_t at = visible_[static_cast<std::size_t>(index.row())];
    if (at >= variables.size()) return {};
    const auto& variable = variables[at];
    switch (index.column()) {
    case variableColumn:
        if (role == Qt::DisplayRole) return qs(variable.name);
        if (role == LabelRole && variable.label && !variable.label->empty()) return qs(*variable.label);
        break;
    case strandColumn:
        if (role == Qt::DisplayRole) return qs(label(strand(variable.assignedType)));
        if (role == StrandRole || role == Qt::EditRole) return qs(rawValue(strand(variable.assignedType)));
        break;
    case inferredColumn:
        if (role == Qt::DisplayRole) return qs(label(strand(variable.inferredType)));
        if (role == StrandRole) return qs(rawValue(strand(variable.inferredType)));
        break;
    case sampleColumn:
        if (role == Qt::DisplayRole) return qs(state_.sampleValue(variable));
        break;
    case missingColumn:
        if (role == Qt::DisplayRole) return integerText(variable.missingCount);
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    default: break;
    }
    return {};
}

QVariant OrraVariableRolesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const titles[] = {"Variable", "Strand", "Inferred", "Sample", "Missing"};
    if (section < 0 || section >= columnCount_) return {};
    return QString::fromLatin1(titles[section]).toUpper();
}

Qt::ItemFlags OrraVariableRolesModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled;
    if (index.column() == strandColumn) result |= Qt::ItemIsEditable;
    return result;
}

bool OrraVariableRolesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != strandColumn || role != Qt::EditRole) return false;
    if (index.row() >= rowCount()) return false;
    const auto picked = vantrel::fromRawValue<OrraVariableStrand>(value.toString().toStdString());
    if (!picked) return false;
    const auto& variables = state_.dataset().variables;
    const std::size_t at = visible_[static_cast<std::size_t>(index.row())];
    if (at >= variables.size()) return false;
    const vantrel::UUID id = variables[at].id;
    // The state publishes the change; the screen refreshes the model from it.
    state_.setStrand(*picked, id);
    return true;
}

int OrraVariableRolesDelegate::badgeWidth(const QString& text) {
    return static_cast<int>(std::ceil(QFontMetricsF(badgeFont()).horizontalAdvance(text))) + 16;
}

QString OrraVariableRolesDelegate::badgeText(const QString& text, int width) {
    // Elided only when the badge is narrower than the whole text needs.
    if (width >= badgeWidth(text)) return text;
    return QFontMetrics(badgeFont()).elidedText(text, Qt::ElideRight, width - 16);
}

void OrraVariableRolesDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect cell = option.rect;
    const QPalette& palette = option.palette;
    // The hairline under every row.
    painter->fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), Color::studioLine().light());
    const QRect body = cell.adjusted(0, 8, -10, -8);
    switch (index.column()) {
    case OrraVariableRolesModel::variableColumn: {
        const QString name = index.data(Qt::DisplayRole).toString();
        const QVariant label = index.data(OrraVariableRolesModel::LabelRole);
        const QFont nameFont = kitFont(12, QFont::DemiBold);
        const QFontMetrics nameMetrics(nameFont);
        painter->setFont(nameFont);
        painter->setPen(foreground(TextStyle::primary, palette));
        if (label.isValid()) {
            const QFont labelFont = kitFont(11);
            const QFontMetrics labelMetrics(labelFont);
            const int total = nameMetrics.height() + 2 + labelMetrics.height();
            const int top = body.top() + (body.height() - total) / 2;
            painter->drawText(QRect(body.left(), top, body.width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              nameMetrics.elidedText(name, Qt::ElideRight, body.width()));
            painter->setFont(labelFont);
            painter->setPen(secondaryOn(palette));
            painter->drawText(QRect(body.left(), top + nameMetrics.height() + 2, body.width(), labelMetrics.height()),
                              Qt::AlignLeft | Qt::AlignVCenter,
                              labelMetrics.elidedText(label.toString(), Qt::ElideRight, body.width()));
        } else {
            painter->drawText(body, Qt::AlignLeft | Qt::AlignVCenter, nameMetrics.elidedText(name, Qt::ElideRight, body.width()));
        }
        break;
    }
    case OrraVariableRolesModel::strandColumn: {
        // A closed pop-up button; the real picker appears only while the row is edited.
        QStyleOptionComboBox box;
        box.initFrom(option.widget);
        box.palette = palette;
        box.rect = QRect(body.left(), cell.top() + (cell.height() - 26) / 2, body.width(), 26);
        box.currentText = index.data(Qt::DisplayRole).toString();
        box.state = QStyle::State_Enabled;
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawComplexControl(QStyle::CC_ComboBox, &box, painter, option.widget);
        painter->setFont(kitFont(12));
        style->drawControl(QStyle::CE_ComboBoxLabel, &box, painter, option.widget);
        break;
    }
    case OrraVariableRolesModel::inferredColumn: {
        const auto role = vantrel::fromRawValue<OrraVariableStrand>(
            index.data(OrraVariableRolesModel::StrandRole).toString().toStdString());
        if (!role) break;
        const QString text = index.data(Qt::DisplayRole).toString();
        const QFont font = badgeFont();
        const QFontMetrics metrics(font);
        const int width = std::min(body.width(), badgeWidth(text));
        const int height = metrics.height() + 8;
        const QRectF badge(body.left(), cell.top() + (cell.height() - height) / 2.0, width, height);
        const QColor tint = strandColour(*role).resolved(palette);
        QColor fill = tint;
        fill.setAlphaF(tint.alphaF() * 0.12f);
        QPainterPath capsule;
        capsule.addRoundedRect(badge, height / 2.0, height / 2.0);
        painter->fillPath(capsule, fill);
        painter->setFont(font);
        painter->setPen(tint);
        painter->drawText(badge.adjusted(8, 0, -8, 0), Qt::AlignCenter | Qt::TextDontClip, badgeText(text, width));
        break;
    }
    case OrraVariableRolesModel::sampleColumn: {
        const QFont font = kitDigitsFont(11);
        painter->setFont(font);
        painter->setPen(secondaryOn(palette));
        painter->drawText(body, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, body.width()));
        break;
    }
    case OrraVariableRolesModel::missingColumn: {
        painter->setFont(kitDigitsFont(11));
        painter->setPen(foreground(TextStyle::primary, palette));
        painter->drawText(cell.adjusted(0, 8, -4, -8), Qt::AlignRight | Qt::AlignVCenter,
                          index.data(Qt::DisplayRole).toString());
        break;
    }
    default: break;
    }
    // The keyboard's current cell: around the role picker in the Strand
    // column, along the cell's edge elsewhere.
    if (option.state & QStyle::State_HasFocus) {
        const bool dark = isDarkAppearance(palette);
        if (index.column() == OrraVariableRolesModel::strandColumn)
            paintFocusRing(*painter, QRectF(body.left() - 4, cell.top() + (cell.height() - 26) / 2.0 - 4, body.width() + 8, 34),
                           10, dark);
        else
            paintFocusRing(*painter, QRectF(cell.adjusted(1, 1, -1, -1)), 6, dark);
    }
    painter->restore();
}

QSize OrraVariableRolesDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
}

QWidget* OrraVariableRolesDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                                 const QModelIndex& index) const {
    if (index.column() != OrraVariableRolesModel::strandColumn) return nullptr;
    auto* picker = new QComboBox(parent);
    picker->setObjectName(QStringLiteral("strandPicker"));
    // Heard in place of the cell: which variable's strand this picks.
    picker->setAccessibleName(accessibleText(
        QStringLiteral("Strand of %1")
            .arg(index.siblingAtColumn(OrraVariableRolesModel::variableColumn).data(Qt::DisplayRole).toString())));
    picker->setFont(kitFont(12));
    for (OrraVariableStrand role : vantrel::allCases<OrraVariableStrand>()) {
        picker->addItem(qs(label(role)), qs(rawValue(role)));
    }
    // A pick is written at once (user-only signal). The editor closes first:
    // the write may change the visible rows and reset the model under it.
    const QPersistentModelIndex target(index);
    auto* model = const_cast<QAbstractItemModel*>(index.model());
    connect(picker, &QComboBox::activated, this, [this, picker, target, model](int item) {
        const QVariant value = picker->itemData(item);
        auto* self = const_cast<OrraVariableRolesDelegate*>(this);
        emit self->closeEditor(picker);
        if (target.isValid() && value != target.data(Qt::EditRole)) model->setData(target, value, Qt::EditRole);
    });
    return picker;
}

void OrraVariableRolesDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* picker = static_cast<QComboBox*>(editor);
    const QSignalBlocker block(picker);
    picker->setCurrentIndex(picker->findData(index.data(Qt::EditRole)));
}

void OrraVariableRolesDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {
    // Written only when the user picks a role (see createEditor), never when the picker merely closes.
}

void OrraVariableRolesDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                     const QModelIndex&) const {
    const QRect cell = option.rect;
    editor->setGeometry(QRect(cell.left(), cell.top() + (cell.height() - 26) / 2, cell.width() - 10, 26));
}

} // namespace orra
