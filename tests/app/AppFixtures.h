#pragma once

// Shared pieces of the window tests: small KISS logs built field by field, stand-ins for
// the dialogs, and a fixture that owns a main window and a scratch folder.

#include <QDir>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form1/Form1.h"
#include "app/QtPrinters.h"
#include "app/UserDialogs.h"

namespace velmira::test {

using Bytes = std::vector<std::uint8_t>;

// One beacon of a fixture: its reception time (sent in a timestamp frame before it, unless
// empty) and the readings of its 18 fields as they stand in the frame (fields 0 and 1 in
// tenths of a degree).
struct FixtureBeacon {
    std::string rxTime;
    std::array<std::int64_t, kFieldCount> readings{};
};

// The beacon frame (kBeaconLength bytes, command byte first) from dest to src with the
// readings.
Bytes BeaconFrame(const std::array<std::int64_t, kFieldCount>& readings,
                  const std::string& dest = "QX0ZZ", const std::string& src = "CQ");
// A timestamp frame: command byte 0 and the text.
Bytes TimestampFrame(const std::string& text);
// The KISS stream of the frames: C0, escaped bytes, C0 for each.
Bytes KissStream(const std::vector<Bytes>& frames);
// The frames of the beacons, each after its timestamp frame.
std::vector<Bytes> FramesOf(const std::vector<FixtureBeacon>& beacons);
// n beacons one second apart from 2019-12-18 10:00:00 whose field 3 is k * 7 - 500 and field
// 0 is k - 30 tenths (k = 1..n), the others k.
std::vector<FixtureBeacon> CountingBeacons(int n);
// Two upper-case hex digits per byte.
std::string Hex(const Bytes& bytes);

// A path as the window shows it to a person: with the platform's separators ("\\" on
// Windows). Written out here rather than taken from the window, so that the tests check it.
inline QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Writes bytes to path; fails the test when it cannot.
void WriteBytes(const QString& path, const Bytes& bytes);
// The whole content of the file at path; "" when it cannot be read.
std::string ReadBytes(const QString& path);

// Answers the dialogs from queues the test fills, and records what was asked.
class FakeDialogs final : public ui::UserDialogs {
  public:
    struct Message {
        QString title;
        QString text;
        Icon icon;
    };
    // Answers to the file-open dialog in order: paths, or nullopt for a cancel. An empty
    // queue answers with a cancel.
    std::deque<std::optional<QStringList>> answers;
    int openCalls = 0;
    QStringList lastFilters;
    std::vector<Message> messages;
    // Answers to the file-save dialog in order: a path, or nullopt for a cancel. An empty
    // queue answers with a cancel.
    std::deque<std::optional<QString>> saveAnswers;
    int saveCalls = 0;
    QStringList lastSaveFilters;
    QString lastSaveCaption;
    QString lastSaveStart;  // the path the save dialog was last opened on

    // Answers to the text dialog in order; an empty queue cancels.
    std::deque<std::optional<QString>> textAnswers;
    QString lastTextInitial;  // what the text dialog last started from

    std::optional<QStringList> GetOpenFileNames(QWidget* parent,
                                                const QStringList& filters) override;
    std::optional<QString> GetSaveFileName(QWidget* parent, const QString& caption,
                                           const QStringList& filters,
                                           const QString& start = QString()) override;
    QString lastOpenCaption;  // the caption the one-file open dialog was last given
    QString lastTextTitle;    // the title the text dialog was last given

    // Takes the first path of the next open answer.
    std::optional<QString> GetOpenFileName(QWidget* parent, const QString& caption,
                                           const QStringList& filters) override;
    std::optional<QString> GetText(QWidget* parent, const QString& title, const QString& label,
                                   const QString& initial) override;
    void ShowMessage(QWidget* parent, const QString& title, const QString& text,
                     Icon icon) override;
};

// A shown main window with fake dialogs, and a scratch folder for logs and exports.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Replaces the window with a new one, shown, with new fake dialogs.
    void NewForm();

    // Writes a log of the beacons into the scratch folder; returns its full path.
    QString WriteLog(const QString& name, const std::vector<FixtureBeacon>& beacons);
    // Loads the paths through "Open Kissfile" with the dialog answering them.
    void OpenThroughDialog(const QStringList& paths);
    // Clicks field i's option button as a user would.
    void ClickOption(int i);
    // The Base colour of value box i.
    QColor BoxColour(int i) const;

    const Form1Controls& ui() const { return form->Controls(); }

    QTemporaryDir dir;
    std::unique_ptr<Form1> form;
    FakeDialogs* dialogs = nullptr;  // owned by form
};

}  // namespace velmira::test
