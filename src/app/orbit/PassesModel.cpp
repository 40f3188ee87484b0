/*
 * Serves heard passes to a Qt table view, row by row: first the closed passes in order, then the
 * pass still under way, when there is one. Cell texts are built by HeardPassCells only when the
 * view asks for a cell, using the stored decimal separator and orbit flag. Restart empties the
 * model. Update appends closed passes and replaces the current pass, signalling only the inserted
 * rows and the former last row. SetDecimalSeparator repaints every cell.
 */
#include "app/orbit/PassesModel.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <array>
#include <utility>

namespace velmira {

namespace {

// Shading for the rows of passes that have records heard below the horizon.
const QColor kBelowHorizon(0xff, 0xd8, 0xc0);

QStringList HeaderNames() {
    // Runs once, through headerData's static: the semicolon-separated names of the header
    // constant, one per column.
    return QString::fromLatin1(kHeardPassesHeader.data(),
                               static_cast<qsizetype>(kHeardPassesHeader.size()))
        .split(QLatin1Char(';'));
}

}  // namespace

PassesModel::PassesModel(QObject* parent) : QAbstractTableModel(parent) {}

int PassesModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // The current pass, when present, is one extra last row: 4 closed passes plus a current one
    // make 5 rows.
    return static_cast<int>(closed_.size()) + (current_ ? 1 : 0);
}

int PassesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

const HeardPass* PassesModel::PassAt(int row) const {
    if (row < 0) return nullptr;
    const auto r = static_cast<std::size_t>(row);
    // A row below closed_.size() is a closed pass. A row equal to that size is the current pass,
    // but only while current_ holds one.
    if (r < closed_.size()) return &closed_[r];
    if (r == closed_.size() && current_) return &*current_;
    return nullptr;
}

std::uint64_t PassesModel::BelowHorizon() const {
    // closedBelow_ is summed in Update as passes are appended, so only the current pass is added
    // here.
    return closedBelow_ + (current_ ? current_->belowHorizon : 0);
}

QVariant PassesModel::data(const QModelIndex& index, int role) const {
    const HeardPass* pass = PassAt(index.row());
    const int column = index.column();
    if (pass == nullptr || column < 0 || column >= kColumns) return {};
    const bool marked = pass->belowHorizon > 0;
    switch (role) {
        case Qt::DisplayRole: {
            // Only the rows on the screen are asked for: their texts are made when shown.
            const std::array<std::string, kColumns> cells =
                HeardPassCells(*pass, separator_, withOrbit_);
            return QString::fromStdString(cells[static_cast<std::size_t>(column)]);
        }
        case Qt::TextAlignmentRole:
            // The times read as text, the numbers line up on the right.
            if (column == 1 || column == 2) return {};
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        case Qt::BackgroundRole:
            if (marked) return kBelowHorizon;
            return {};
        case Qt::ToolTipRole:
            // Heard while the satellite was below the horizon: the station's clock or the
            // element set is wrong.
            if (!marked) return {};
            return QStringLiteral(
                       "%1 records heard while the satellite was below the horizon: "
                       "check the station's clock and the element set")
                .arg(pass->belowHorizon);
        default:
            return {};
    }
}

QVariant PassesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const QStringList names = HeaderNames();
    if (section < 0 || section >= names.size()) return {};
    return names[section];
}

void PassesModel::Restart(bool withOrbit) {
    beginResetModel();
    closed_.clear();
    current_.reset();
    closedBelow_ = 0;
    withOrbit_ = withOrbit;
    endResetModel();
}

void PassesModel::Update(std::vector<HeardPass> closed, std::optional<HeardPass> current) {
    const int before = rowCount();
    // Counted before anything changes. The old current pass, once ended, arrives inside closed, so
    // it is not counted twice. Example: 4 closed passes and a current one make 5 rows; closed then
    // brings 1 and a new current comes, so after = 4 + 1 + 1 = 6, and one row is inserted at 5.
    const int after = static_cast<int>(closed_.size() + closed.size()) + (current ? 1 : 0);
    if (after < before) {
        // Only a new grouping takes a pass back: Restart is the way, this only a safeguard.
        beginResetModel();
    } else if (after > before) {
        beginInsertRows({}, before, after - 1);
    }
    // The row that was under way is ended or has grown.
    const int changedFrom = current_ ? before - 1 : before;
    for (HeardPass& p : closed) {
        closedBelow_ += p.belowHorizon;
        closed_.push_back(std::move(p));
    }
    current_ = std::move(current);
    if (after < before) {
        endResetModel();
        return;
    }
    if (after > before) endInsertRows();
    // Without an old current pass, changedFrom equals before and no row is repainted.
    if (changedFrom < before)
        emit dataChanged(index(changedFrom, 0), index(before - 1, kColumns - 1));
}

void PassesModel::SetDecimalSeparator(const std::string& separator) {
    // An unchanged separator repaints nothing. Otherwise every number text changes, so the whole
    // table is signalled.
    if (separator == separator_) return;
    separator_ = separator;
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1));
}

}  // namespace velmira
