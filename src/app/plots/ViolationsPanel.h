#pragma once

// The list of violations under the plots: every field's, in the time range in view, narrowed
// to a field or a state, and saved as the command-line tool's violations CSV.

#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/plots/PlotViolations.h"
#include "state/Error.h"

class QComboBox;
class QLabel;
class QTableView;
class QTimer;

namespace velmira {

class PlotArea;
class RecordStore;
class ViolationRows;

namespace ui {
class UserDialogs;
}

class ViolationsPanel : public QWidget {
    Q_OBJECT

  public:
    // A list of plots' violations of records of store (both must outlive it); dialogs answers
    // "Save Violations As".
    ViolationsPanel(const PlotArea& plots, const RecordStore& store, ui::UserDialogs& dialogs,
                    QWidget* parent);

    // Lists again the violations in view that pass the filters. The view's changes are
    // taken in by themselves a moment after (a pan must not wait for millions of rows).
    void Refilter();
    // The violation of the list's row, or null outside it.
    const PlotViolation* At(int row) const;
    // The rows listed.
    std::size_t Shown() const;
    // The listed rows as the violations CSV (header first), in record order, numbers with
    // decimalSeparator: for all fields, states and time, the bytes velmira-cli --violations
    // writes for the same records and limits.
    std::string CsvText(std::string_view decimalSeparator) const;
    // Writes CsvText to path, whole or not at all; fails with the file's error.
    Status SaveViolations(const QString& path) const;
    // "Save Violations As...": asks for a file and writes it; says how it went with Said.
    void SaveViolationsAs();

    QTableView* Table() const { return table_; }
    QComboBox* FieldFilter() const { return field_; }
    QComboBox* StateFilter() const { return state_; }
    QLabel* CountLabel() const { return count_; }

  signals:
    // A line for the window's status line.
    void Said(const QString& text);

  private:
    const PlotArea& plots_;
    ui::UserDialogs& dialogs_;
    QComboBox* field_;
    QComboBox* state_;
    QLabel* count_;
    QTableView* table_;
    ViolationRows* rows_;
    QTimer* later_;
};

}  // namespace velmira
