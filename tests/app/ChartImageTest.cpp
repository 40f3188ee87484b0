// "File" -> "Save Chart As...": the chart alone written as PNG or SVG through the save dialog,
// and failures reported as the exports report theirs.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>

#include "app/AppFixtures.h"
#include "app/ChartImage.h"
#include "app/DesktopCommands.h"
#include "app/chart/TrendChart.h"

namespace velmira::test {
namespace {

class ChartImageTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        OpenThroughDialog({WriteLog("pass1.kss", CountingBeacons(60))});
    }

    TrendChart& Chart() const { return *ui().MSChart1; }

    // Answers the save dialog with path (nullopt: a cancel) and runs the menu entry.
    void SaveThroughDialog(const std::optional<QString>& path) {
        dialogs->saveAnswers.push_back(path);
        form->findChild<DesktopCommands*>()->SaveChartAction()->trigger();
    }

    static QImage Argb(const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32); }
};

TEST_F(ChartImageTest, TheEntryStandsInTheFileMenuBeforeExit) {
    const QList<QAction*> entries = ui().MnuFile->actions();
    const QAction* save = form->findChild<DesktopCommands*>()->SaveChartAction();
    const qsizetype at = entries.indexOf(save);
    ASSERT_GE(at, 0);
    EXPECT_LT(at, entries.indexOf(ui().MenuFileExit));
    EXPECT_EQ(entries.back(), ui().MenuFileExit);
}

TEST_F(ChartImageTest, PngHoldsTheChartAsOnScreen) {
    Chart().SetView(11, 20);  // a zoomed chart is saved as it is shown
    const QString path = dir.filePath("chart.png");
    SaveThroughDialog(path);

    EXPECT_EQ(dialogs->saveCalls, 1);
    EXPECT_EQ(dialogs->lastSaveFilters.filter("*.png").size(), 1);
    // A build without Qt SVG offers PNG alone.
    EXPECT_EQ(dialogs->lastSaveFilters.filter("*.svg").size(), ui::kSvgImages ? 1 : 0);
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_EQ(ui().Text4->text(), Native(path) + " has been written");
    QImage saved;
    ASSERT_TRUE(saved.load(path, "PNG"));
    // The chart as on screen, below the band that names it.
    const int band = ui::CaptionBandHeight(Chart());
    EXPECT_GT(band, 0);
    EXPECT_EQ(saved.size(), Chart().size() + QSize(0, band));
    EXPECT_EQ(Argb(saved.copy(QRect(QPoint(0, band), Chart().size()))),
              Argb(Chart().grab().toImage()));
}

TEST_F(ChartImageTest, TheSavedChartNamesItsFieldAndUnit) {
    if (!ui::kSvgImages) GTEST_SKIP() << "built without Qt SVG: the names are read from drawings";
    struct Case {
        int field;
        const char* name;
        const char* unit;  // "" for none
    };
    const Case cases[] = {
        {2, "Last RX RSSI", "dBm"}, {0, "MCU Temperature", "C"}, {3, "Last RX RF Error", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClickOption(c.field);
        const QString path = dir.filePath(QStringLiteral("field%1.svg").arg(c.field));
        SaveThroughDialog(path);
        const std::string svg = ReadBytes(path);
        EXPECT_NE(svg.find(std::string(">") + c.name + "<"), std::string::npos);
        // The unit stands alone, above the value axis, or not at all.
        for (const char* unit : {"dBm", "C"}) {
            EXPECT_EQ(svg.find(std::string(">") + unit + "<") != std::string::npos,
                      std::string(unit) == c.unit)
                << unit;
        }
    }
}

TEST_F(ChartImageTest, SvgIsADrawingOfTheChartsSize) {
    // The extension decides, in any letter case.
    for (const char* name : {"chart.svg", "CHART.SVG"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QLatin1String(name));
        SaveThroughDialog(path);
        if (!ui::kSvgImages) {
            // A name typed with .svg in a build without Qt SVG is refused, not filled with PNG.
            EXPECT_EQ(ui().Text4->text(),
                      Native(path) + ": cannot write: this build saves PNG images only");
            EXPECT_FALSE(QFile::exists(path));
            continue;
        }
        const std::string svg = ReadBytes(path);
        EXPECT_NE(svg.find("<svg"), std::string::npos);
        EXPECT_NE(
            svg.find("viewBox=\"0 0 " + std::to_string(Chart().width()) + " " +
                     std::to_string(Chart().height() + ui::CaptionBandHeight(Chart())) + "\""),
            std::string::npos);
        // Drawn, not a picture of pixels: the axis texts are text in the drawing.
        EXPECT_NE(svg.find("<text"), std::string::npos);
        EXPECT_EQ(svg.find("<image"), std::string::npos);
        EXPECT_EQ(ui::ChartImageFormatFor(path), ui::ChartImageFormat::Svg);
    }
    EXPECT_EQ(ui::ChartImageFormatFor("chart.svg.png"), ui::ChartImageFormat::Png);
}

TEST_F(ChartImageTest, CancelWritesNothingAndSaysNothing) {
    const QString before = ui().Text4->text();
    SaveThroughDialog(std::nullopt);
    EXPECT_EQ(dialogs->saveCalls, 1);
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_EQ(ui().Text4->text(), before);
    EXPECT_EQ(QDir(dir.path()).entryList({"*.png", "*.svg"}, QDir::Files), QStringList());
}

TEST_F(ChartImageTest, AnUnwritablePathIsReportedAsTheExportsReportIt) {
    ASSERT_TRUE(QDir(dir.path()).mkpath("taken.png"));
    const struct {
        const char* name;
        const char* what;
    } cases[] = {
        {"missing/chart.png", "a folder that does not exist"},
        {"missing/chart.svg", "a folder that does not exist, SVG"},
        {"taken.png", "a folder in the file's place"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs->messages.clear();
        const QString path = dir.filePath(QLatin1String(c.name));
        SaveThroughDialog(path);
        ASSERT_EQ(dialogs->messages.size(), 1u);
        const FakeDialogs::Message& m = dialogs->messages[0];
        EXPECT_EQ(m.title, Form1::kProgramTitle);
        EXPECT_EQ(m.icon, ui::UserDialogs::Icon::Critical);
        EXPECT_TRUE(m.text.startsWith(Native(path) + ": ")) << m.text.toStdString();
        EXPECT_EQ(ui().Text4->text(), m.text);
    }
    EXPECT_TRUE(QFileInfo(dir.filePath("taken.png")).isDir());
    // Nothing half-written is left beside the log.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"pass1.kss"});
}

}  // namespace
}  // namespace velmira::test
