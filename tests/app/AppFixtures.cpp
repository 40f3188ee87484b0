/*
 * Builds small KISS logs for the window tests. Each beacon starts from Beacon(dest, src), gets its
 * readings written big-endian into fixed slots, and may be preceded by a timestamp frame; the
 * frames are then KISS-framed and written into the scratch folder. FakeDialogs replays the answers
 * a test queued and records the captions, filters and start paths it was given. WindowTest builds
 * a fresh Form1 that owns a new FakeDialogs, pins the C locale and waits until the window is
 * exposed.
 */
#include "app/AppFixtures.h"
#include "core/KissBytes.h"

#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace velmira::test {

namespace {

// Frame position and width of each field's reading (big-endian).
struct Slot {
    int position;
    int width;
};
// Slots run in field-index order and are 1, 2 or 4 bytes wide; bytes of a reading above its width
// are dropped. The last slot ends at byte 74, so the frame that Beacon returns must reach that
// far.
constexpr std::array<Slot, kFieldCount> kSlots{{
    {21, 2},
    {23, 2},
    {25, 2},
    {27, 2},
    {29, 4},
    {33, 4},
    {37, 4},
    {41, 4},
    {45, 1},
    {46, 2},
    {48, 4},
    {52, 4},
    {56, 2},
    {58, 1},
    {59, 4},
    {63, 4},
    {67, 4},
    {71, 4},
}};

}  // namespace

Bytes BeaconFrame(const std::array<std::int64_t, kFieldCount>& readings, const std::string& dest,
                  const std::string& src) {
    Bytes f = Beacon(dest, src, {});
    for (std::size_t i = 0; i < kSlots.size(); ++i) {
        // Two's complement of a negative reading falls out of the unsigned shifts.
        const auto raw = static_cast<std::uint64_t>(readings[i]);
        for (int b = 0; b < kSlots[i].width; ++b) {
            // The most significant byte comes first: with width 4, b = 0 shifts by 24 and b = 3 by
            // 0.
            const int shift = 8 * (kSlots[i].width - 1 - b);
            f[static_cast<std::size_t>(kSlots[i].position + b)] =
                static_cast<std::uint8_t>((raw >> shift) & 0xFFu);
        }
    }
    return f;
}

Bytes TimestampFrame(const std::string& text) {
    return TimeFrame(text);
}

Bytes KissStream(const std::vector<Bytes>& frames) {
    Bytes out;
    for (const Bytes& frame : frames) {
        const Bytes framed = Kiss(frame);
        out.insert(out.end(), framed.begin(), framed.end());
    }
    return out;
}

std::vector<Bytes> FramesOf(const std::vector<FixtureBeacon>& beacons) {
    std::vector<Bytes> frames;
    for (const FixtureBeacon& b : beacons) {
        // A beacon with an empty rxTime gets no timestamp frame, so it falls under whatever
        // timestamp frame came before it in the stream.
        if (!b.rxTime.empty()) frames.push_back(TimestampFrame(b.rxTime));
        frames.push_back(BeaconFrame(b.readings));
    }
    return frames;
}

std::vector<FixtureBeacon> CountingBeacons(int n) {
    std::vector<FixtureBeacon> beacons;
    for (int k = 1; k <= n; ++k) {
        FixtureBeacon b;
        // For k = 1, t is 36001, which gives "10:00:01". The hour wraps with % 24 while the date
        // text stays the same.
        const int t = 36000 + k;  // 10:00:00 + k seconds
        char text[32];
        std::snprintf(text, sizeof text, "2019-12-18 %02d:%02d:%02d", t / 3600 % 24, t / 60 % 60,
                      t % 60);
        b.rxTime = text;
        b.readings.fill(k);
        // Field 0 is negative until k = 30; for example, k = 12 gives -18 tenths, the -1.8 C the
        // tooltip test expects. Field 3 starts at -493.
        b.readings[0] = k - 30;
        b.readings[3] = k * 7 - 500;
        beacons.push_back(b);
    }
    return beacons;
}

std::string Hex(const Bytes& bytes) {
    static const char* const kDigits = "0123456789ABCDEF";
    std::string out;
    for (const std::uint8_t b : bytes) {
        // High nibble first, so 0xC0 becomes "C0".
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

void WriteBytes(const QString& path, const Bytes& bytes) {
    QFile file(path);
    // A failed ASSERT here returns from WriteBytes only, but it still marks the calling test as
    // failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())),
        static_cast<qint64>(bytes.size()));
}

std::string ReadBytes(const QString& path) {
    QFile file(path);
    // An unreadable file and an empty file both give "".
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

std::optional<QStringList> FakeDialogs::GetOpenFileNames(QWidget*, const QStringList& filters) {
    ++openCalls;
    lastFilters = filters;
    if (answers.empty()) return std::nullopt;
    // The answer is read before pop_front because popping destroys the front element. A cancel
    // also uses up its queue entry, while an empty queue uses up nothing.
    const bool cancel = !answers.front().has_value();
    QStringList paths = cancel ? QStringList() : *answers.front();
    answers.pop_front();
    if (cancel) return std::nullopt;
    return paths;
}

namespace {

// Serves both the save queue and the text queue, using the same rules as the open queue.
std::optional<QString> TakeAnswer(std::deque<std::optional<QString>>& queue) {
    if (queue.empty()) return std::nullopt;
    // Copied out of the optional before popping: GCC takes the optional's copy for a read
    // of an uninitialised value.
    const bool cancel = !queue.front().has_value();
    QString answer = cancel ? QString() : *queue.front();
    queue.pop_front();
    if (cancel) return std::nullopt;
    return answer;
}

}  // namespace

std::optional<QString> FakeDialogs::GetSaveFileName(QWidget*, const QString& caption,
                                                    const QStringList& filters,
                                                    const QString& start) {
    ++saveCalls;
    lastSaveFilters = filters;
    lastSaveCaption = caption;
    lastSaveStart = start;
    return TakeAnswer(saveAnswers);
}

std::optional<QString> FakeDialogs::GetOpenFileName(QWidget* parent, const QString& caption,
                                                    const QStringList& filters) {
    lastOpenCaption = caption;
    // Goes through GetOpenFileNames, so it bumps openCalls, records lastFilters and uses up the
    // same answers queue; an empty list counts as a cancel.
    const std::optional<QStringList> paths = GetOpenFileNames(parent, filters);
    if (!paths || paths->isEmpty()) return std::nullopt;
    return paths->front();
}

std::optional<QString> FakeDialogs::GetText(QWidget*, const QString& title, const QString&,
                                            const QString& initial) {
    lastTextTitle = title;
    lastTextInitial = initial;
    return TakeAnswer(textAnswers);
}

void FakeDialogs::ShowMessage(QWidget*, const QString& title, const QString& text, Icon icon) {
    messages.push_back({title, text, icon});
}

void WindowTest::SetUp() {
    ASSERT_TRUE(dir.isValid());
    NewForm();
}

void WindowTest::NewForm() {
    // The old form is destroyed first, together with the FakeDialogs it owns, and then dialogs is
    // pointed at the new fake before ownership moves into the new Form1.
    form.reset();
    auto fake = std::make_unique<FakeDialogs>();
    dialogs = fake.get();
    form = std::make_unique<Form1>(std::move(fake));
    // A fixed locale, so that expected texts do not depend on the machine's.
    form->SetTextLocale(QLocale::c());
    form->show();
    // Waiting for exposure means the test's mouse events and pixel checks act on a window that has
    // been laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
}

void WindowTest::TearDown() {
    form.reset();
}

QString WindowTest::WriteLog(const QString& name, const std::vector<FixtureBeacon>& beacons) {
    const QString path = dir.filePath(name);
    // If the write fails, the test fails inside WriteBytes, but the path is still returned.
    WriteBytes(path, KissStream(FramesOf(beacons)));
    return path;
}

void WindowTest::OpenThroughDialog(const QStringList& paths) {
    // The answer is queued before the action fires, so it is already waiting when the window asks
    // the open dialog.
    dialogs->answers.push_back(paths);
    ui().MenuFileOpen->trigger();
}

void WindowTest::ClickOption(int i) {
    // On the button's indicator, which is inside the click area whatever the caption.
    QTest::mouseClick(ui().Option1[static_cast<std::size_t>(i)], Qt::LeftButton, {}, QPoint(7, 8));
}

QColor WindowTest::BoxColour(int i) const {
    return ui().Text1[static_cast<std::size_t>(i)]->palette().color(QPalette::Base);
}

}  // namespace velmira::test
