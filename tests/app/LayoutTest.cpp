// The main window's layout, captions and state at start.

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

#include "app/AppFixtures.h"
#include "app/ChartImage.h"
#include "app/chart/TrendChart.h"
#include "decoding/Beacon.h"

namespace velmira::test {
namespace {

using LayoutTest = WindowTest;

TEST_F(LayoutTest, ClientAreaIsFixedAt687x494BelowTheMenuBar) {
    EXPECT_EQ(form->ClientArea()->size(), QSize(687, 494));
    EXPECT_EQ(form->ClientArea()->mapTo(form.get(), QPoint(0, 0)),
              QPoint(0, form->menuBar()->height()));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_EQ(form->size(), QSize(687, 494 + form->menuBar()->height()));
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("VELMIRA Telemetry Beacon Decoder (QX0ZZ)   "));
    // A build without Qt SVG cannot draw the launcher's icon; Windows shows the .exe's own.
    EXPECT_EQ(form->windowIcon().isNull(), !ui::kSvgImages);
}

TEST_F(LayoutTest, ControlsSitAtTheirPlaces) {
    const auto& c = ui();
    struct Place {
        const char* name;
        QWidget* widget;
        QWidget* container;
        QRect rect;
    };
    const Place places[] = {
        {"Frame2", c.Frame2, c.client, {8, 8, 225, 145}},
        {"Frame3", c.Frame3, c.client, {240, 8, 225, 145}},
        {"Frame4", c.Frame4, c.client, {472, 8, 209, 145}},
        {"Label1", c.Label1, c.client, {8, 160, 121, 17}},
        {"Label4", c.Label4, c.client, {248, 160, 225, 17}},
        {"Label5", c.Label5, c.client, {488, 160, 57, 17}},
        {"Label6", c.Label6, c.client, {552, 160, 129, 17}},
        {"Frame1", c.Frame1, c.client, {8, 184, 673, 273}},
        {"MSChart1", c.MSChart1, c.Frame1, {8, 16, 657, 249}},
        {"Check1", c.Check1, c.Frame1, {640, 248, 25, 17}},
        {"Command1", c.Command1, c.client, {8, 464, 33, 21}},
        {"Text4", c.Text4, c.client, {48, 464, 457, 19}},
        {"Text2", c.Text2, c.client, {520, 464, 65, 19}},
        {"HScroll1", c.HScroll1, c.client, {592, 464, 89, 25}},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.widget->parentWidget(), p.container);
        EXPECT_EQ(p.widget->geometry(), p.rect);
        EXPECT_TRUE(p.widget->isVisible());
    }
    // The check box lies over the chart, not under it.
    const QPoint corner = c.Check1->geometry().center();
    EXPECT_EQ(c.Frame1->childAt(corner), c.Check1);
}

// Whether box shows its whole text: Qt scrolls a text that does not fit, and the cursor
// then moves less from its first to its last character than the text is wide.
testing::AssertionResult ShowsWholeText(QLineEdit* box) {
    // The scroll is worked out when the box paints.
    box->setCursorPosition(0);
    box->grab();
    const QRect first = box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    box->setCursorPosition(static_cast<int>(box->text().size()));
    box->grab();
    const QRect last = box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int textWidth = QFontMetrics(box->font()).horizontalAdvance(box->text());
    if (std::abs(last.left() - first.left() - textWidth) <= 1) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "cursor from x " << first.left() << " to " << last.left()
                                       << ", text " << textWidth << " px wide";
}

// The counter keeps its place while its text fits there and grows to the left beyond,
// over the status line's end, so that its text always shows whole. Where a count starts to
// need more room depends on the font: with DejaVu Sans Condensed, the font of a Linux desktop
// without the Windows fonts, "#9999 / 9999" already needs a few pixels more than the place
// has, and under wine's font engine "#999 / 999" does.
TEST_F(LayoutTest, RecordCounterShowsItsWholeTextAtAnyCount) {
    const auto& c = ui();
    const QRect text2 = c.Text2->geometry();
    const QRect text4 = c.Text4->geometry();
    const auto fitsInPlace = [&](const QString& text) {
        c.Text2->setGeometry(text2);
        c.Text2->setText(text);
        return ShowsWholeText(c.Text2);
    };
    ASSERT_TRUE(fitsInPlace("#12 / 99"));
    ASSERT_FALSE(fitsInPlace("#10000 / 10000"));
    const char* const counts[] = {
        "#999 / 999",   "#9999 / 9999",       "#10000 / 10000",
        "#1 / 3062130", "#3062130 / 3062130", "#12 / 99",  // and back again after a smaller load
    };
    for (const char* count : counts) {
        SCOPED_TRACE(count);
        const QString text = QString::fromLatin1(count);
        const bool keepsPlace = fitsInPlace(text);
        ShowRecordCounter(c, text);
        EXPECT_EQ(c.Text2->text(), text);
        EXPECT_TRUE(ShowsWholeText(c.Text2));
        EXPECT_EQ(c.Text2->geometry().right(), text2.right());
        EXPECT_EQ(c.Text2->geometry().top(), text2.top());
        EXPECT_EQ(c.Text4->geometry().right() + 1, std::min(text4.right() + 1, c.Text2->x()));
        EXPECT_EQ(c.Text4->x(), text4.x());
        if (keepsPlace) {
            EXPECT_EQ(c.Text2->geometry(), text2);
            EXPECT_EQ(c.Text4->geometry(), text4);
        } else {
            // Hardly wider than the text needs: the status line keeps the rest.
            c.Text2->setGeometry(c.Text2->geometry().adjusted(2, 0, 0, 0));
            EXPECT_FALSE(ShowsWholeText(c.Text2) && c.Text2->width() >= text2.width());
        }
    }
}

TEST_F(LayoutTest, EachFieldHasItsRowInItsFrame) {
    const auto& c = ui();
    struct Row {
        int field;
        QGroupBox* frame;
        int top;
        int boxWidth;
    };
    const Row rows[] = {
        {2, c.Frame2, 24, 73},   {12, c.Frame2, 40, 73},  {5, c.Frame2, 56, 73},
        {7, c.Frame2, 72, 73},   {11, c.Frame2, 88, 73},  {15, c.Frame2, 104, 73},
        {17, c.Frame2, 120, 73}, {1, c.Frame3, 24, 81},   {3, c.Frame3, 40, 81},
        {4, c.Frame3, 56, 81},   {6, c.Frame3, 72, 81},   {13, c.Frame3, 88, 81},
        {14, c.Frame3, 104, 81}, {16, c.Frame3, 120, 81}, {8, c.Frame4, 24, 57},
        {9, c.Frame4, 40, 57},   {10, c.Frame4, 56, 57},  {0, c.Frame4, 72, 57},
    };
    ASSERT_EQ(std::size(rows), static_cast<std::size_t>(kFieldCount));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.field);
        const auto i = static_cast<std::size_t>(r.field);
        EXPECT_EQ(c.Option1[i]->parentWidget(), r.frame);
        EXPECT_EQ(c.Option1[i]->geometry(), QRect(8, r.top, 121, 17));
        EXPECT_EQ(c.Option1[i]->text(),
                  QString::fromLatin1(FieldName(r.field).data(),
                                      static_cast<qsizetype>(FieldName(r.field).size())));
        EXPECT_EQ(c.Text1[i]->parentWidget(), r.frame);
        EXPECT_EQ(c.Text1[i]->geometry(), QRect(136, r.top, r.boxWidth, 19));
        EXPECT_TRUE(c.Text1[i]->isReadOnly());
    }
}

TEST_F(LayoutTest, CaptionsTooltipsColoursAndFonts) {
    const auto& c = ui();
    EXPECT_EQ(c.Frame2->title(), QStringLiteral("AX100 Receiver"));
    EXPECT_EQ(c.Frame3->title(), QStringLiteral("AX100 Transmitter"));
    EXPECT_EQ(c.Frame4->title(), QString());
    EXPECT_EQ(c.Label5->text(), QStringLiteral("RX Time:"));
    EXPECT_EQ(c.Check1->text(), QStringLiteral("B"));
    EXPECT_EQ(c.Command1->text(), QStringLiteral("S"));
    EXPECT_EQ(c.Option1[3]->toolTip(),
              QStringLiteral("square root of the summary of squared spin rate for each axis"));
    EXPECT_EQ(c.MSChart1->toolTip(), QStringLiteral("graphical value"));
    // The one-letter buttons say what they do.
    for (const QWidget* letter :
         {static_cast<QWidget*>(c.Check1), static_cast<QWidget*>(c.Command1)})
        EXPECT_GT(letter->toolTip().size(), 10) << letter->metaObject()->className();

    const QColor grey(128, 128, 128);
    EXPECT_EQ(c.Frame2->palette().color(QPalette::WindowText), grey);
    EXPECT_TRUE(c.Frame2->font().bold());
    EXPECT_DOUBLE_EQ(c.Frame2->font().pointSizeF(), 8.25);
    EXPECT_TRUE(c.Frame1->font().bold());
    EXPECT_DOUBLE_EQ(c.Frame1->font().pointSizeF(), 9.75);
    // The frame's grey caption colour and bold font do not pass to the buttons inside.
    EXPECT_EQ(c.Option1[2]->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    EXPECT_FALSE(c.Option1[2]->font().bold());
    EXPECT_EQ(c.Label1->palette().color(QPalette::WindowText), QColor(0, 0, 192));
    for (const QLabel* bold : {c.Label1, c.Label4, c.Label6}) EXPECT_TRUE(bold->font().bold());
    EXPECT_FALSE(c.Label5->font().bold());
    EXPECT_EQ(c.Text4->palette().color(QPalette::Text), grey);
    EXPECT_FALSE(c.Text4->hasFrame());
    EXPECT_FALSE(c.Text2->hasFrame());
    EXPECT_TRUE(c.Text2->alignment().testFlag(Qt::AlignRight));
    EXPECT_EQ(c.client->palette().color(QPalette::Window), QColor(240, 240, 240));
}

// The frames' borders lie where their places put them: the top line half a caption's
// height below the frame's top edge, with a caption centred on that line and breaking
// it. The three field frames line up whether they have a caption or not, and the chart
// frame's line stays above the chart.
TEST_F(LayoutTest, FrameBordersRunThroughTheirCaptions) {
    const auto& c = ui();
    ClickOption(3);  // gives the chart frame its caption
    const qreal ratio = form->devicePixelRatio();
    QImage image(c.client->size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    c.client->render(&image);
    image.setDevicePixelRatio(1);
    const QRgb background = qRgb(240, 240, 240);
    const auto at = [&](int x, int y) { return image.pixel(qRound(x * ratio), qRound(y * ratio)); };

    struct Case {
        const char* name;
        QGroupBox* frame;
        int expectedTop;  // in the client area
    };
    const Case cases[] = {
        {"Frame2", c.Frame2, 8 + QFontMetrics(c.Frame2->font()).height() / 2},
        {"Frame3", c.Frame3, 8 + QFontMetrics(c.Frame3->font()).height() / 2},
        {"Frame4", c.Frame4, 8 + QFontMetrics(c.Frame2->font()).height() / 2},
        {"Frame1", c.Frame1, 184 + QFontMetrics(c.Frame1->font()).height() / 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QRect frame = k.frame->geometry();
        // The first row that is not background, in a column clear of the caption.
        const int column = frame.right() - 60;
        int top = frame.top();
        while (top < frame.bottom() && at(column, top) == background) ++top;
        EXPECT_EQ(top, k.expectedTop);
        if (k.frame == c.Frame1) {
            EXPECT_LT(top, c.MSChart1->mapTo(c.client, QPoint(0, 0)).y()) << "above the chart";
        }
        if (k.frame->title().isEmpty()) continue;

        // Along the caption, the line is broken, and the caption's pixels lie both above
        // and below it.
        const int captionEnd =
            frame.left() + 16 + QFontMetrics(k.frame->font()).horizontalAdvance(k.frame->title());
        bool broken = false;
        bool above = false;
        bool below = false;
        for (int x = frame.left() + 2; x < captionEnd; ++x) {
            broken = broken || at(x, top) == background;
            above = above || at(x, top - 2) != background;
            below = below || at(x, top + 3) != background;
        }
        EXPECT_TRUE(broken);
        EXPECT_TRUE(above);
        EXPECT_TRUE(below);
    }
}

TEST_F(LayoutTest, MenusHoldTheirEntries) {
    const auto& c = ui();
    const QList<QAction*> top = form->menuBar()->actions();
    ASSERT_EQ(top.size(), 3);
    EXPECT_EQ(top[0]->text(), QStringLiteral("File"));
    EXPECT_EQ(top[0]->menu(), c.MnuFile);
    EXPECT_EQ(top[1]->text(), QStringLiteral("TLM File"));
    EXPECT_EQ(top[1]->menu(), c.MnuSettings);
    // "Info" acts on a click of the entry in the bar itself: it has no menu of its own.
    EXPECT_EQ(top[2], c.MnuInfo);
    EXPECT_EQ(top[2]->text(), QStringLiteral("Info"));
    EXPECT_EQ(top[2]->menu(), nullptr);

    // Entries added to "File" go between these two.
    const QList<QAction*> file = c.MnuFile->actions();
    ASSERT_GE(file.size(), 2);
    EXPECT_EQ(file.front(), c.MenuFileOpen);
    EXPECT_EQ(file.front()->text(), QStringLiteral("Open Kissfile"));
    EXPECT_EQ(file.back(), c.MenuFileExit);
    EXPECT_EQ(file.back()->text(), QStringLiteral("Exit"));
    const QList<QAction*> tlm = c.MnuSettings->actions();
    ASSERT_EQ(tlm.size(), 2);
    EXPECT_EQ(tlm[0]->text(), QStringLiteral("Write CSV File"));
    EXPECT_EQ(tlm[1]->text(), QStringLiteral("Write TLM File"));
}

TEST_F(LayoutTest, StartsEmptyWithNothingSelected) {
    const auto& c = ui();
    for (int i = 0; i < kFieldCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(c.Option1[static_cast<std::size_t>(i)]->isChecked());
        EXPECT_TRUE(c.Text1[static_cast<std::size_t>(i)]->text().isEmpty());
        EXPECT_EQ(BoxColour(i), QColor(240, 240, 240));
    }
    for (const QLabel* empty : {c.Label1, c.Label4, c.Label6}) EXPECT_TRUE(empty->text().isEmpty());
    EXPECT_TRUE(c.Text2->text().isEmpty());
    EXPECT_TRUE(c.Text4->text().isEmpty());
    EXPECT_TRUE(c.Frame1->title().isEmpty());
    EXPECT_TRUE(c.Check1->isChecked());
    EXPECT_EQ(c.HScroll1->minimum(), 1);
    EXPECT_EQ(c.HScroll1->value(), 1);
    EXPECT_EQ(c.HScroll1->singleStep(), 1);
    EXPECT_EQ(c.HScroll1->pageStep(), 1);
    EXPECT_EQ(form->State().SelectedField, 0);
    EXPECT_EQ(form->State().records.RecordCount(), 0u);
    EXPECT_TRUE(form->State().CurrentFile.empty());
    EXPECT_TRUE(form->List3().empty());
    // No conf.ini lies beside the test program, so the default stands.
    EXPECT_EQ(form->State().ImagePath, QCoreApplication::applicationDirPath().toStdString() + "/");
}

TEST_F(LayoutTest, OptionFramesAreSeparateGroupsButOneSelectionStands) {
    const auto& c = ui();
    // 2 and 12 share Frame2; 1 is in Frame3, 8 in Frame4.
    for (const int i : {2, 12, 1, 8, 2}) {
        SCOPED_TRACE(i);
        ClickOption(i);
        for (int k = 0; k < kFieldCount; ++k)
            EXPECT_EQ(c.Option1[static_cast<std::size_t>(k)]->isChecked(), k == i) << k;
        EXPECT_EQ(form->State().SelectedField, i);
    }
    for (const QRadioButton* option : c.Option1) EXPECT_TRUE(option->autoExclusive());
}

}  // namespace
}  // namespace velmira::test
