#include <QAction>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

#include "app/UiStyle.h"
#include "app/chart/TrendChart.h"
#include "app/form1/Form1Controls.h"

namespace velmira {

namespace {

using ui::BgrColor;

// Places are written in twips as the layout gives them: 15 twips to the pixel at 96 dpi.
constexpr int kTwipsPerPixel = 15;

QRect Twips(int left, int top, int width, int height) {
    return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
            height / kTwipsPerPixel};
}

template <typename W>
W* Place(W* w, const QRect& rect, const QFont& font) {
    w->setGeometry(rect);
    w->setFont(font);
    // Text colours are set on every control, so that a frame's grey caption colour does
    // not pass down to the controls inside it.
    ui::SetColour(w, QPalette::WindowText, 0x00000000);
    ui::SetColour(w, QPalette::Text, 0x00000000);
    return w;
}

QGroupBox* MakeFrame(QWidget* parent, const QString& caption, const QRect& rect,
                     const QFont& captionFont, std::uint32_t captionColour,
                     std::uint32_t background, QStyle* frameStyle) {
    auto* frame = new QGroupBox(caption, parent);
    frame->setGeometry(rect);
    frame->setFont(captionFont);
    frame->setFlat(false);
    ui::SetColour(frame, QPalette::WindowText, captionColour);
    ui::SetColour(frame, QPalette::Text, captionColour);
    ui::StyleFrame(frame, frameStyle, background);
    return frame;
}

QLineEdit* MakeTextBox(QWidget* parent, const QRect& rect, const QFont& font, bool border) {
    auto* box = Place(new QLineEdit(parent), rect, font);
    box->setReadOnly(true);
    box->setFrame(border);
    box->setFocusPolicy(Qt::ClickFocus);
    ui::SetColour(box, QPalette::Base, ui::kFaceGrey);
    return box;
}

QLabel* MakeLabel(QWidget* parent, const QRect& rect, const QFont& font, const QString& text) {
    auto* label = Place(new QLabel(text, parent), rect, font);
    label->setTextFormat(Qt::PlainText);
    label->setAutoFillBackground(true);
    ui::SetColour(label, QPalette::Window, ui::kFaceGrey);
    return label;
}

// One row of a field frame: which field sits at which Top (in twips) in which frame.
struct FieldRow {
    int field;
    int frame;  // 0 Frame2, 1 Frame3, 2 Frame4
    int top;
};

constexpr std::array<FieldRow, kFieldCount> kFieldRows{{
    {2, 0, 360},
    {12, 0, 600},
    {5, 0, 840},
    {7, 0, 1080},
    {11, 0, 1320},
    {15, 0, 1560},
    {17, 0, 1800},  //
    {1, 1, 360},
    {3, 1, 600},
    {4, 1, 840},
    {6, 1, 1080},
    {13, 1, 1320},
    {14, 1, 1560},
    {16, 1, 1800},  //
    {8, 2, 360},
    {9, 2, 600},
    {10, 2, 840},
    {0, 2, 1080},
}};

// Value box widths in twips, by frame.
constexpr std::array<int, 3> kValueBoxWidth{1095, 1215, 855};

void BuildFieldFrames(QWidget* client, Form1Controls& c, QStyle* compact, QStyle* frameStyle) {
    const QFont captionFont = ui::SansFont(8.25, true);
    const QFont font = ui::SansFont(8.25);
    c.Frame2 = MakeFrame(client, QStringLiteral("AX100 Receiver"), Twips(120, 120, 3375, 2175),
                         captionFont, ui::kCaptionGrey, ui::kFaceGrey, frameStyle);
    c.Frame3 = MakeFrame(client, QStringLiteral("AX100 Transmitter"), Twips(3600, 120, 3375, 2175),
                         captionFont, ui::kCaptionGrey, ui::kButtonFace, frameStyle);
    // Without a caption, but with the caption font all the same: the border lies where a
    // caption in it would put it, in line with its neighbours.
    c.Frame4 = MakeFrame(client, QString(), Twips(7080, 120, 3135, 2175), captionFont,
                         ui::kCaptionGrey, ui::kButtonFace, frameStyle);
    c.Frame2->setObjectName(QStringLiteral("Frame2"));
    c.Frame3->setObjectName(QStringLiteral("Frame3"));
    c.Frame4->setObjectName(QStringLiteral("Frame4"));
    const std::array<QGroupBox*, 3> frames{c.Frame2, c.Frame3, c.Frame4};

    for (const FieldRow& row : kFieldRows) {
        QGroupBox* frame = frames[static_cast<std::size_t>(row.frame)];
        const auto i = static_cast<std::size_t>(row.field);
        // Buttons that share a frame are one exclusive group (auto-exclusive siblings);
        // the three frames are three groups, as the field selection expects.
        auto* option = Place(new QRadioButton(frame), Twips(120, row.top, 1815, 255), font);
        option->setObjectName(QStringLiteral("Option1_%1").arg(row.field));
        option->setStyle(compact);
        option->setAutoFillBackground(true);
        ui::SetColour(option, QPalette::Window, ui::kFaceGrey);
        c.Option1[i] = option;

        const int width = kValueBoxWidth[static_cast<std::size_t>(row.frame)];
        c.Text1[i] = MakeTextBox(frame, Twips(2040, row.top, width, 285), font, true);
        c.Text1[i]->setObjectName(QStringLiteral("Text1_%1").arg(row.field));
    }
    c.Option1[3]->setToolTip(
        QStringLiteral("square root of the summary of squared spin rate for each axis"));
}

void BuildLabelRow(QWidget* client, Form1Controls& c) {
    const QFont bold = ui::SansFont(8.25, true);
    c.Label1 = MakeLabel(client, Twips(120, 2400, 1815, 255), bold, QString());
    ui::SetColour(c.Label1, QPalette::WindowText, ui::kPathBlue);
    c.Label4 = MakeLabel(client, Twips(3720, 2400, 3375, 255), bold, QString());
    c.Label5 = MakeLabel(client, Twips(7320, 2400, 855, 255), ui::SansFont(8.25),
                         QStringLiteral("RX Time:"));
    c.Label6 = MakeLabel(client, Twips(8280, 2400, 1935, 255), bold, QString());
}

void BuildChartFrame(QWidget* client, Form1Controls& c, QStyle* compact, QStyle* frameStyle) {
    c.Frame1 = MakeFrame(client, QString(), Twips(120, 2760, 10095, 4095), ui::SansFont(9.75, true),
                         0x00000000, ui::kFaceGrey, frameStyle);
    c.Frame1->setObjectName(QStringLiteral("Frame1"));
    c.MSChart1 = Place(new TrendChart(c.Frame1), Twips(120, 240, 9855, 3735), ui::SansFont(8.25));
    c.MSChart1->setToolTip(QStringLiteral("graphical value"));
    // Created after the chart, so that it lies over the chart's bottom-right corner.
    c.Check1 = Place(new QCheckBox(QStringLiteral("B"), c.Frame1), Twips(9600, 3720, 375, 255),
                     ui::SansFont(8.25));
    c.Check1->setStyle(compact);
    c.Check1->setAutoFillBackground(true);
    ui::SetColour(c.Check1, QPalette::Window, ui::kFaceGrey);
    c.Check1->setChecked(true);
    c.Check1->setToolTip(QStringLiteral("Bars when ticked, a line when cleared"));
    c.Check1->raise();
    // The chart's time labels would run under the box.
    c.MSChart1->KeepLabelsClearOf(c.Check1->geometry().translated(-c.MSChart1->pos()));
}

// The status line and the record counter at their places; the counter grows from the
// latter to the left over the former's end when its text needs it (ShowRecordCounter).
const QRect kText4Place = Twips(720, 6960, 6855, 285);
const QRect kText2Place = Twips(7800, 6960, 975, 285);

void BuildBottomRow(QWidget* client, Form1Controls& c) {
    const QFont font = ui::SansFont(8.25);
    c.Command1 =
        Place(new QPushButton(QStringLiteral("S"), client), Twips(120, 6960, 495, 315), font);
    c.Command1->setToolTip(QStringLiteral("Save a snapshot of the window as a PNG file"));
    c.Text4 = MakeTextBox(client, kText4Place, font, false);
    ui::SetColour(c.Text4, QPalette::Text, ui::kCaptionGrey);
    c.Text2 = MakeTextBox(client, kText2Place, font, false);
    ui::SetColour(c.Text2, QPalette::Text, ui::kMenuText);
    c.Text2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    c.HScroll1 = new QScrollBar(Qt::Horizontal, client);
    c.HScroll1->setGeometry(Twips(8880, 6960, 1335, 375));
    c.HScroll1->setRange(1, 1);
    c.HScroll1->setValue(1);
    c.HScroll1->setSingleStep(1);
    c.HScroll1->setPageStep(1);
}

void BuildMenus(QMenuBar* bar, Form1Controls& c) {
    c.MnuFile = bar->addMenu(QStringLiteral("File"));
    c.MenuFileOpen = c.MnuFile->addAction(QStringLiteral("Open Kissfile"));
    c.MenuFileExit = c.MnuFile->addAction(QStringLiteral("Exit"));
    c.MnuSettings = bar->addMenu(QStringLiteral("TLM File"));
    c.WriteCSVFile = c.MnuSettings->addAction(QStringLiteral("Write CSV File"));
    c.WriteTLMFile = c.MnuSettings->addAction(QStringLiteral("Write TLM File"));
    c.MnuInfo = bar->addAction(QStringLiteral("Info"));
}

}  // namespace

Form1Controls BuildForm1Controls(QWidget* client, QMenuBar* menuBar) {
    Form1Controls c;
    c.client = client;
    client->setFixedSize(10305 / kTwipsPerPixel, 7410 / kTwipsPerPixel);
    client->setAutoFillBackground(true);
    ui::SetColour(client, QPalette::Window, ui::kFaceGrey);
    ui::SetColour(client, QPalette::Button, ui::kFaceGrey);
    client->setFont(ui::SansFont(8.25));

    // Owned by the client area; widgets do not own the style they are given.
    auto* compact = new ui::CompactIndicatorStyle(3);
    compact->setParent(client);
    auto* frameStyle = new ui::FrameStyle;
    frameStyle->setParent(client);
    BuildFieldFrames(client, c, compact, frameStyle);
    BuildLabelRow(client, c);
    BuildChartFrame(client, c, compact, frameStyle);
    BuildBottomRow(client, c);
    BuildMenus(menuBar, c);
    return c;
}

void ShowRecordCounter(const Form1Controls& c, const QString& text) {
    // A line edit keeps 2 px on each side of its text and 1 px for the cursor; text that
    // needs more than its width is scrolled and cut.
    constexpr int kLineEditSpare = 2 * 2 + 1;
    const QMargins margins = c.Text2->textMargins();
    const int needed = QFontMetrics(c.Text2->font()).horizontalAdvance(text) + kLineEditSpare +
                       margins.left() + margins.right();
    QRect counter = kText2Place;
    counter.setLeft(std::min(counter.left(), counter.right() + 1 - needed));
    c.Text2->setGeometry(counter);
    PlaceStatusLine(c);
    c.Text2->setText(text);
    // The start of the text, not the cursor at its end, decides what shows.
    c.Text2->setCursorPosition(0);
}

void PlaceStatusLine(const Form1Controls& c) {
    QRect status = kText4Place;
    status.setRight(std::min(status.right(), c.Text2->geometry().left() - 1));
    for (QToolButton* warning : {c.limitsWarning, c.orbitWarning}) {
        if (warning == nullptr || warning->isHidden()) continue;
        // As high as the snapshot button beside it, so that the row keeps one line.
        const int width = std::min(warning->sizeHint().width(), status.width() / 2);
        warning->setGeometry(status.left(), c.Command1->y(), width, c.Command1->height());
        status.setLeft(status.left() + width + 3);
    }
    c.Text4->setGeometry(status);
}

}  // namespace velmira
