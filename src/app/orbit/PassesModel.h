#pragma once

// The rows of the "Passes" window: one pass heard a row, with the columns of the command
// line's passes CSV, the last row the pass still under way. Rows are only added, or the
// last one changed, as records come: a view keeps its selection and scroll position, and a
// hundred thousand passes cost only the rows on the screen.

#include <QAbstractTableModel>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orbit/HeardPasses.h"

namespace velmira {

class PassesModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    static constexpr int kColumns = 8;

    explicit PassesModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // The cell's text (HeardPassCells), its alignment, and for a pass with records heard below
    // the horizon its shading and tooltip.
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Empties the rows for a new grouping; withOrbit says whether the elevation cells are
    // filled (HeardPassCells).
    void Restart(bool withOrbit);
    // Appends the passes ended since the last call (closed, in order, numbered on from the
    // rows) and replaces the pass under way by current (nullopt: none yet). Only the rows
    // added and the row that was under way change.
    void Update(std::vector<HeardPass> closed, std::optional<HeardPass> current);
    // Takes the decimal separator of the number cells; the cells are shown anew when it
    // changes.
    void SetDecimalSeparator(const std::string& separator);

    // The pass of row, or nullptr outside the rows.
    const HeardPass* PassAt(int row) const;
    // The records heard below the horizon, over all rows.
    std::uint64_t BelowHorizon() const;

  private:
    std::vector<HeardPass> closed_;
    std::optional<HeardPass> current_;
    std::uint64_t closedBelow_ = 0;  // BelowHorizon of closed_
    std::string separator_ = ".";
    bool withOrbit_ = false;
};

}  // namespace velmira
