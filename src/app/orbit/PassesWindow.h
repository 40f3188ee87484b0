#pragma once

// "Passes": the passes the records were heard in, one row each with the columns of the
// command line's passes CSV; the passes with records heard while the satellite was below the
// horizon are marked. A click on a pass shows it in the Plots window and moves the main window
// to its first record.

#include <QWidget>

#include <cstddef>
#include <vector>

#include "orbit/HeardPasses.h"

class QTableWidget;
class QLabel;
class QTimer;

namespace velmira {

class Form1;

// Takes the window's records, its orbit settings and the orbit (nullptr: none); returns the
// passes heard, in record order, cut where the reception time jumps by more than the settings'
// pass gap, with each record's elevation when there is an orbit and a station. A merged
// record counts as many stations as logs held it.
std::vector<HeardPass> PassesOfRecords(const Form1& form);

class PassesWindow : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kColumns = 8;

    // A window of form's passes, owned by form; filled at once, and again (shortly after)
    // whenever records are read or the orbit changes.
    explicit PassesWindow(Form1& form);
    // Remembers where it was (ui::RememberFrame, as "Passes").
    ~PassesWindow() override;

    // Makes the rows anew from the records now.
    void Fill();
    // Acts as a click on row: PassChosen with that pass.
    void ChoosePass(int row);

    QTableWidget* Table() const { return table_; }
    QLabel* StatusLabel() const { return status_; }
    const std::vector<HeardPass>& Passes() const { return passes_; }

  signals:
    // The user chose pass (one of Passes()).
    void PassChosen(const HeardPass& pass);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    Form1& form_;
    QTableWidget* table_;
    QLabel* status_;
    QTimer* later_;
    std::vector<HeardPass> passes_;
};

}  // namespace velmira
