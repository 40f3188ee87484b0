// The limits in the record view: limits.ini read at start-up where conf.ini is, and each
// value box's text coloured by the state its record counts with.

#include <QLineEdit>
#include <QStringList>

#include "app/DesktopSettings.h"
#include "app/form1/Form1.h"
#include "app/LocaleText.h"
#include "app/UiStyle.h"
#include "state/FsPath.h"

namespace velmira {

namespace {

// Text colours, 0x00BBGGRR. The orange is darker than Qt's "darkorange" so that it stays
// readable on the selected box's light yellow.
constexpr std::uint32_t kGoodText = 0x00000000;
constexpr std::uint32_t kYellowText = 0x000066CC;  // dark orange
constexpr std::uint32_t kRedText = 0x000000FF;     // red

}  // namespace

void Form1::LoadLimits() {
    // As for conf.ini: beside the program first, then the user's own file, which replaces the
    // fields it names.
    const std::string name(kLimitsFileName);
    LimitsFile all;
    QStringList unreadable;
    for (const QString& folder : {place_.folder, ui::UserConfigFolder()}) {
        if (folder.isEmpty()) continue;
        LimitsFile one;
        if (const Status s = LoadLimitsFile(ToFsPath(folder.toStdString() + "/" + name), one))
            unreadable << QString::fromStdString(s->Message());
        MergeLimits(all, std::move(one));
    }
    limits_ = all.limits;
    for (const LimitsProblem& p : all.problems) unreadable << QString::fromStdString(p.Message());
    // A bad line never stops the window: it is said, and the rest of the file counts. The
    // status line is one line: a file of many bad lines (not a limits file at all) shows
    // its first few and the count of the others.
    constexpr qsizetype kShown = 3;
    const qsizetype more = unreadable.size() - kShown;
    if (more > 0) {
        unreadable.erase(unreadable.begin() + kShown, unreadable.end());
        unreadable << QStringLiteral("%1 more").arg(more);
    }
    if (!unreadable.isEmpty()) ui_.Text4->setText(unreadable.join(QStringLiteral("; ")));
}

void Form1::ShowLimitStates(std::size_t record) {
    for (int i = 0; i < kFieldCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const FieldLimits& f = limits_.fields[k];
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
