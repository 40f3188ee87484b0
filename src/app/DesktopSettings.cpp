/*
 * Keeps what the window remembers in one INI file in the user's configuration folder: the recent
 * selections, the "Merge Stations" flag, window frames by name and an "Orbit" group. Each function
 * opens its own QSettings on SettingsFilePath(), so the calls need no order and share only the
 * file. Every writer syncs before returning. Recent selections are an INI array whose entries each
 * hold one path list. Frames sit under "<name>/frame".
 */
#include "app/DesktopSettings.h"

#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

namespace velmira::ui {

namespace {

constexpr const char* kSettingsFile = "/velmira-decoder.ini";
constexpr const char* kRecentArray = "recentSelections";
constexpr const char* kPathsKey = "paths";
constexpr const char* kMergeStationsKey = "mergeStations";
constexpr const char* kFrameKey = "/frame";
constexpr const char* kOrbitGroup = "Orbit";

}  // namespace

QString SettingsFilePath() {
    return UserConfigFolder() + QLatin1String(kSettingsFile);
}

QString UserConfigFolder() {
    // Windows has no per-process way to move the configuration folder (XDG_CONFIG_HOME is
    // Linux's): a portable install, or a test that must not touch the user's settings,
    // names its own.
    const QString own = qEnvironmentVariable("VELMIRA_CONFIG_HOME");
    // With the variable set to /tmp/cfg, the folder is /tmp/cfg/velmira-decoder.
    if (!own.isEmpty()) return own + QStringLiteral("/velmira-decoder");
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

std::vector<QStringList> LoadRecentSelections() {
    QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    std::vector<QStringList> selections;
    const int count = settings.beginReadArray(QLatin1String(kRecentArray));
    // An empty stored entry is skipped but still uses up one of the kMaxRecentSelections slots.
    // With six entries stored and the second empty, four come back.
    for (int i = 0; i < count && i < kMaxRecentSelections; ++i) {
        settings.setArrayIndex(i);
        QStringList paths = settings.value(QLatin1String(kPathsKey)).toStringList();
        if (!paths.isEmpty()) selections.push_back(std::move(paths));
    }
    settings.endArray();
    return selections;
}

std::vector<QStringList> RememberSelection(const QStringList& selection) {
    std::vector<QStringList> selections = LoadRecentSelections();
    // Returns before anything is written, so an empty selection leaves the file untouched.
    if (selection.isEmpty()) return selections;
    // Removes every equal older copy, so choosing the third entry again moves it to the front
    // instead of listing it twice. Equality is exact, covering order and case.
    std::erase(selections, selection);
    selections.insert(selections.begin(), selection);
    if (selections.size() > static_cast<std::size_t>(kMaxRecentSelections))
        selections.resize(static_cast<std::size_t>(kMaxRecentSelections));

    QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    // Drops the whole old array first. Writing a shorter array over it would otherwise leave the
    // higher-indexed keys of the longer one in the file.
    settings.remove(QLatin1String(kRecentArray));
    settings.beginWriteArray(QLatin1String(kRecentArray), static_cast<int>(selections.size()));
    for (std::size_t i = 0; i < selections.size(); ++i) {
        settings.setArrayIndex(static_cast<int>(i));
        settings.setValue(QLatin1String(kPathsKey), selections[i]);
    }
    settings.endArray();
    settings.sync();
    return selections;
}

bool LoadMergeStations() {
    const QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    return settings.value(QLatin1String(kMergeStationsKey), false).toBool();
}

void SaveMergeStations(bool on) {
    QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    settings.setValue(QLatin1String(kMergeStationsKey), on);
    settings.sync();
}

std::optional<QRect> LoadWindowFrame(const QString& window) {
    const QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    const QVariant value = settings.value(window + QLatin1String(kFrameKey));
    // A hand-edited or foreign value is no place to open at.
    if (value.typeId() != QMetaType::QRect) return std::nullopt;
    const QRect frame = value.toRect();
    // An empty or inverted stored rectangle, with a width or height of zero or less, is no frame
    // to open at.
    if (frame.width() <= 0 || frame.height() <= 0) return std::nullopt;
    return frame;
}

void SaveWindowFrame(const QString& window, const QRect& frame) {
    QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    settings.setValue(window + QLatin1String(kFrameKey), frame);
    settings.sync();
}

OrbitSettings LoadOrbitSettings(OrbitSettings base) {
    QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    settings.beginGroup(QLatin1String(kOrbitGroup));
    // SaveOrbitSettings always writes "tle", so its absence means the group was never saved and
    // base stands unchanged.
    if (!settings.contains(QStringLiteral("tle"))) return base;
    const auto text = [&](const char* key) {
        return settings.value(QLatin1String(key)).toString().trimmed().toStdString();
    };
    // Kept as the texts conf.ini takes, and read with the same readers.
    base.tlePath = text("tle");
    base.satellite = text("satellite");
    // Station and frequency are cleared before reading. A stored empty text or one the parser
    // rejects therefore means none, overriding base. An empty parser result means the text was
    // read.
    base.station.reset();
    Station station;
    if (!text("station").empty() && ParseStation(text("station"), station).empty())
        base.station = station;
    base.frequencyMHz.reset();
    double value = 0;
    if (!text("frequency").empty() && ParseFrequencyMHz(text("frequency"), value).empty())
        base.frequencyMHz = value;
    // Unlike station and frequency, a mask that does not read keeps base's value instead of
    // becoming unset.
    if (ParseElevationMaskDeg(text("elevationMask"), value).empty()) base.elevationMaskDeg = value;
    return base;
}

void SaveOrbitSettings(const OrbitSettings& orbit) {
    QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    settings.beginGroup(QLatin1String(kOrbitGroup));
    settings.setValue(QStringLiteral("tle"), QString::fromStdString(orbit.tlePath));
    settings.setValue(QStringLiteral("satellite"), QString::fromStdString(orbit.satellite));
    settings.setValue(QStringLiteral("station"),
                      orbit.station ? QString::fromStdString(StationText(*orbit.station))
                                    : QString());
    settings.setValue(QStringLiteral("frequency"),
                      orbit.frequencyMHz ? QString::number(*orbit.frequencyMHz, 'g', 17)
                                         : QString());
    settings.setValue(QStringLiteral("elevationMask"),
                      QString::number(orbit.elevationMaskDeg, 'g', 17));
    settings.endGroup();
    settings.sync();
}

}  // namespace velmira::ui
