// The record view: field captions, showing the record under the scroll bar, field
// selection and record navigation.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <climits>

#include "app/form1/Form1.h"
#include "app/LocaleText.h"
#include "app/UiStyle.h"
#include "decoding/Beacon.h"

namespace velmira {

namespace {

// Takes a single-byte text from the core; returns it with one character per byte.
QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Clears an option button without any click: a checked button of an auto-exclusive group
// refuses to be cleared, so the group rule is lifted for the moment.
void ClearOption(QRadioButton* option) {
    if (!option->isChecked()) return;
    option->setAutoExclusive(false);
    option->setChecked(false);
    option->setAutoExclusive(true);
}

}  // namespace

void Form1::InitFieldCaptions() {
    for (int i = 0; i < kFieldCount; ++i)
        ui_.Option1[static_cast<std::size_t>(i)]->setText(Latin1(FieldName(i)));
    // The chart keeps its labels until its next draw, after the records it drew are gone.
    if (chartLabels_) chartLabels_->Freeze();
    chartField_ = -1;  // the next draw fills the chart anew
    stagedValues_ = {};
    stagedIndex_ = {};
    state_.records.Reset();
}

void Form1::ShowRecord() {
    const std::size_t count = state_.records.RecordCount();
    const int v = ui_.HScroll1->value();
    // A position without a record (a selection before any load, or before the first file
    // of a load has been read) shows a record of zeros with empty texts.
    static const TelemetryRecord kEmpty{};
    const bool valid = v >= 1 && static_cast<std::size_t>(v) <= count;
    const TelemetryRecord& r = valid ? state_.records.Record(static_cast<std::size_t>(v)) : kEmpty;

    for (int i = 0; i < kFieldCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        QString text = ui::NumberQText(r.Values[k], decimalSeparator_);
        text += Latin1(UnitText(i));
        ui_.Text1[k]->setText(text);
    }
    ui_.Label1->setText(valid ? Latin1(r.Path()) : QString());
    QString obc = QStringLiteral("OBC Time: ");
    if (const auto when = ui::UnixTimeToDate(r.Values[11] / 2)) obc += ui::DateText(*when, locale_);
    ui_.Label4->setText(obc);
    ui_.Label6->setText(Latin1(r.RxTime()));
    ShowLimitStates(valid ? static_cast<std::size_t>(v) : 0);
}

void Form1::SetValueBoxColour(int i, std::uint32_t bbggrr) {
    ui::SetColour(ui_.Text1[static_cast<std::size_t>(i)], QPalette::Base, bbggrr);
}

void Form1::Option1_Click(int index) {
    if (index < 0 || index >= kFieldCount) return;
    state_.SelectedField = index;
    ui_.Frame1->setTitle(ui_.Option1[static_cast<std::size_t>(index)]->text());
    for (int i = 0; i < kFieldCount; ++i) {
        if (i == index) continue;
        SetValueBoxColour(i, ui::kWhite);
        ClearOption(ui_.Option1[static_cast<std::size_t>(i)]);
    }
    SetValueBoxColour(index, ui::kHighlight);
    ShowRecord();
    DrawChart(index);
}

void Form1::HScroll1_Change() {
    QScrollBar* bar = ui_.HScroll1;
    const std::size_t count = state_.records.RecordCount();
    if (count == 0) {
        // Nothing to step through: the scroll bar rests at 1 and is disabled, and the
        // counter and the view keep what they show.
        const QSignalBlocker quiet(bar);
        bar->setRange(1, 1);
        bar->setEnabled(false);
        return;
    }
    {
        // A maximum below the value lowers the value; the record there is shown below,
        // so the change must not run this routine a second time.
        const QSignalBlocker quiet(bar);
        bar->setRange(1, static_cast<int>(std::min<std::size_t>(count, INT_MAX)));
    }
    bar->setEnabled(true);
    ShowRecordCounter(ui_, QStringLiteral("#%1 / %2").arg(bar->value()).arg(bar->maximum()));
    ShowRecord();
}

void Form1::ShowLiveRecords() {
    QScrollBar* bar = ui_.HScroll1;
    // The bar still spans the records of the last refresh: at its end (or disabled, with
    // none) the user is watching the newest record and goes on doing so.
    const bool onNewest = !bar->isEnabled() || bar->value() == bar->maximum();
    const std::size_t count = state_.records.RecordCount();
    if (count == 0) return;
    if (onNewest) {
        const QSignalBlocker quiet(bar);
        bar->setMaximum(static_cast<int>(std::min<std::size_t>(count, INT_MAX)));
        bar->setValue(bar->maximum());
    }
    HScroll1_Change();
}

}  // namespace velmira
