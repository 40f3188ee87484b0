// The limits in the record view: limits.ini read at start-up where conf.ini is and again
// whenever it changes, each value box's text coloured by the state its record counts with,
// and a warning beside the status line for as long as the files have problems (the station
// and orbit have theirs beside it, made the same way).

#include <QDir>
#include <QLineEdit>
#include <QScrollBar>
#include <QStringList>

#include "app/DesktopSettings.h"
#include "app/LimitsFiles.h"
#include "app/LocaleText.h"
#include "app/ProblemsWarning.h"
#include "app/UiStyle.h"
#include "app/form1/Form1.h"
#include "state/FsPath.h"

namespace velmira {

namespace {

// Text colours, 0x00BBGGRR. The orange is darker than Qt's "darkorange" so that it stays
// readable on the selected box's light yellow.
constexpr std::uint32_t kGoodText = 0x00000000;
constexpr std::uint32_t kYellowText = 0x000066CC;  // dark orange
constexpr std::uint32_t kRedText = 0x000000FF;     // red

// The problems as one line of the status line: the first few and the count of the others,
// all of which the warning's list shows.
QString ProblemsText(QStringList problems) {
    constexpr qsizetype kShown = 3;
    const qsizetype more = problems.size() - kShown;
    if (more > 0) {
        problems.erase(problems.begin() + kShown, problems.end());
        problems << QStringLiteral("%1 more").arg(more);
    }
    return problems.join(QStringLiteral("; "));
}

// Puts text into the status line with its start in view: a line edit shows the end of a text
// set into it, which for a long one is the middle of its last problem.
void SayFromStart(QLineEdit* line, const QString& text) {
    line->setText(text);
    line->setCursorPosition(0);
}

}  // namespace

void Form1::LoadLimits() {
    // As for conf.ini: beside the program first, then the user's own file, which replaces the
    // fields it names.
    const QString name =
        QString::fromLatin1(kLimitsFileName.data(), static_cast<qsizetype>(kLimitsFileName.size()));
    QStringList paths;
    for (const QString& folder : {place_.folder, ui::UserConfigFolder()}) {
        if (!folder.isEmpty()) paths << QDir(folder).filePath(name);
    }
    limitsFiles_ = new ui::LimitsFiles(paths, this);
    // A bad line never stops the window: it is said, and the rest of the file counts. The
    // status line says it at start-up; the warning keeps it in view after the status line
    // has moved on, and lists every problem.
    if (!limitsFiles_->Problems().isEmpty())
        SayFromStart(ui_.Text4, ProblemsText(limitsFiles_->Problems()));
    AddWarning(ui_.limitsWarning, *limitsFiles_, QStringLiteral("LimitsWarning"));
    connect(limitsFiles_, &ui::LimitsFiles::Changed, this, &Form1::FollowLimits);
}

void Form1::AddWarning(QToolButton*& slot, const ui::ProblemSource& source, const QString& name) {
    auto* warning = new ui::ProblemsWarning(source, ui_.client);
    warning->setObjectName(name);
    warning->setFont(ui_.Text4->font());
    slot = warning;
    PlaceStatusLine(ui_);
    connect(warning, &ui::ProblemsWarning::Updated, this, [this] { PlaceStatusLine(ui_); });
}

void Form1::FollowLimits() {
    const std::size_t count = state_.records.RecordCount();
    const int v = ui_.HScroll1->value();
    ShowLimitStates(v >= 1 && static_cast<std::size_t>(v) <= count ? static_cast<std::size_t>(v)
                                                                   : 0);
    // The warning lists the problems; the status line says the reading happened.
    const qsizetype problems = limitsFiles_->Problems().size();
    SayFromStart(ui_.Text4,
                 problems == 0 ? QStringLiteral("limits.ini read again")
                 : problems == 1
                     ? QStringLiteral("limits.ini read again: 1 problem")
                     : QStringLiteral("limits.ini read again: %1 problems").arg(problems));
}

const LimitSet& Form1::Limits() const {
    return limitsFiles_->Limits();
}

ui::ProblemsWarning* Form1::LimitsWarningButton() const {
    return static_cast<ui::ProblemsWarning*>(ui_.limitsWarning);
}

ui::ProblemsWarning* Form1::OrbitWarningButton() const {
    return static_cast<ui::ProblemsWarning*>(ui_.orbitWarning);
}

void Form1::ShowLimitStates(std::size_t record) {
    for (int i = 0; i < kFieldCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const FieldLimits& f = Limits().fields[k];
        LimitState state = LimitState::Good;
        if (record >= 1 && f.Any()) {
            state = StateAt(f, record - 1,
                            [this, i](std::size_t j) { return state_.records.Value(j + 1, i); });
        }
        QLineEdit* box = ui_.Text1[k];
        const bool red = state == LimitState::RedLow || state == LimitState::RedHigh;
        ui::SetColour(box, QPalette::Text,
                      state == LimitState::Good ? kGoodText
                      : red                     ? kRedText
                                                : kYellowText);
        if (state == LimitState::Good) {
            box->setToolTip(QString());
            continue;
        }
        const bool low = state == LimitState::RedLow || state == LimitState::YellowLow;
        const double bound = *(state == LimitState::RedLow      ? f.redLow
                               : state == LimitState::YellowLow ? f.yellowLow
                               : state == LimitState::RedHigh   ? f.redHigh
                                                                : f.yellowHigh);
        const std::string_view unit = UnitText(i);
        box->setToolTip(QStringLiteral("%1: %2 %3%4")
                            .arg(QLatin1String(LimitStateName(state)),
                                 low ? QStringLiteral("below") : QStringLiteral("above"),
                                 ui::NumberQText(bound, decimalSeparator_),
                                 QLatin1String(unit.data(), static_cast<qsizetype>(unit.size()))));
    }
}

}  // namespace velmira
