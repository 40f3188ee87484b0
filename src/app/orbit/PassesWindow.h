#pragma once

// "Passes": the passes the records were heard in, one row each with the columns of the
// command line's passes CSV; the passes with records heard while the satellite was below the
// horizon are marked. A click on a pass shows it in the Plots window and moves the main window
// to its first record. The grouping follows the records as they are read: a read of a live
// source costs its new records, not the whole log.

#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "orbit/HeardPasses.h"
#include "orbit/RecordGeometry.h"
#include "state/TimeIndex.h"

class QLabel;
class QTableView;
class QTimer;

namespace velmira {

class Form1;
class PassesModel;
class RecordStore;

// The passes of a window's records, grouped as they come, with each record's elevation when
// there is an orbit and a station, and the logs that held it (a merge's). It follows one data
// set of one orbit and settings: the owner makes a new one when they change.
class FollowedPasses {
  public:
    // Takes form's orbit, settings and data set as they are now; groups no record yet.
    explicit FollowedPasses(const Form1& form);

    // Whether store's records are still those followed: the same data set (RecordStore::
    // DataSetNumber), at least the records grouped.
    bool Follows(const RecordStore& store) const;
    // Groups store's records after those grouped so far; store must be Follows.
    void CatchUp(const RecordStore& store);
    bool WithOrbit() const { return sampler_.has_value(); }
    HeardPassGrouper& Grouper() { return grouper_; }

  private:
    std::shared_ptr<const SatelliteOrbit> orbit_;  // keeps the sampler's orbit
    std::optional<OrbitSampler> sampler_;
    HeardPassGrouper grouper_;
    RxTimeReader readTime_;
    std::uint64_t dataSet_ = 0;
    std::size_t grouped_ = 0;
};

// Takes the window's records, its orbit settings and the orbit; returns the passes heard, in
// record order, cut where the reception time jumps by more than the settings' pass gap, with
// each record's elevation when there is an orbit and a station. A pass counts the distinct
// logs its records came from, a merged record's other logs too, as the command line does.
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

    // Brings the rows up to the records now: the records read since the last fill extend the
    // pass under way and add those after it; every record is grouped again when the data set
    // changed (a new load, a merge, fewer records than grouped) or after Restart.
    void Fill();
    // Forgets the grouping, so that the next Fill groups every record again; the orbit or
    // its settings changed.
    void Restart();
    // Acts as a click on row: PassChosen with that pass.
    void ChoosePass(int row);

    QTableView* Table() const { return table_; }
    PassesModel* Model() const { return model_; }
    QLabel* StatusLabel() const { return status_; }

  signals:
    // The user chose pass (one of the model's).
    void PassChosen(const HeardPass& pass);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    Form1& form_;
    PassesModel* model_;
    QTableView* table_;
    QLabel* status_;
    QTimer* later_;
    std::unique_ptr<FollowedPasses> followed_;  // null: group every record at the next Fill
};

}  // namespace velmira
