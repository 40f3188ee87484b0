/*
 * Builds a fixed-size window of plain-text labels, a framed version line, a stretched picture and
 * the disclaimer, all placed in absolute pixels by the constructor. The first showEvent centres
 * the window's outer frame over the main window's, and later shows leave it where it is. A plain
 * Esc closes it.
 */
#include "app/info/Info.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>

#include "app/Artwork.h"
#include "app/UiStyle.h"
#include "app/WindowOnScreen.h"
#include "velmira/Version.h"

namespace velmira {

namespace {

// The label belongs to parent and is deleted with it. Plain-text format means the text is never
// read as rich text or markup.
QLabel* MakeLabel(QWidget* parent, const QRect& rect, const QFont& font) {
    auto* label = new QLabel(parent);
    label->setGeometry(rect);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

QString Info::DisclaimerText() {
    return QStringLiteral(
        "THIS PROGRAM IS PROVIDED AS IS, WITHOUT WARRANTY OF ANY KIND, EXPRESSED OR IMPLIED, "
        "INCLUDING ANY WARRANTY THAT IT IS FIT FOR A PARTICULAR USE, THAT IT RUNS WITHOUT "
        "INTERRUPTION OR ERROR, OR THAT THE VALUES IT DECODES AND SHOWS ARE CORRECT. THE WHOLE "
        "RISK AS TO ITS QUALITY AND ITS RESULTS LIES WITH YOU. IN NO EVENT SHALL ITS AUTHOR BE "
        "LIABLE FOR ANY DAMAGE, "
        "LOSS OF DATA OR OTHER HARM, DIRECT OR INDIRECT, THAT ARISES FROM THE USE OF THIS "
        "PROGRAM OR FROM BEING UNABLE TO USE IT.");
}

Info::Info(QWidget* centreOver) : centreOver_(centreOver) {
    // A fixed window with a close box only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Info"));
    setWindowIcon(ui::ProgramIcon());
    // Every child below is placed inside this 590 × 321 area. For example, label11_ spans y 232 to
    // 313 (232 + 81), which stays inside the 321 height.
    setFixedSize(590, 321);
    setAutoFillBackground(true);
    ui::SetColour(this, QPalette::Window, ui::kWhite);
    ui::SetColour(this, QPalette::WindowText, 0x00000000);

    label1_ = MakeLabel(this, QRect(8, 8, 257, 25), ui::SansFont(13.5));
    label1_->setText(QStringLiteral("VELMIRA Telemetry Decoder"));

    frame1_ = new QGroupBox(this);
    frame1_->setGeometry(8, 96, 225, 41);
    frame1_->setFont(ui::SansFont(8.25));
    // Owned by the window; widgets do not own the style they are given.
    auto* frameStyle = new ui::FrameStyle;
    // With the window as its QObject parent, the style is deleted with the window.
    frameStyle->setParent(this);
    ui::StyleFrame(frame1_, frameStyle, ui::kWhite);
    label2_ = MakeLabel(frame1_, QRect(8, 16, 209, 17), ui::SansFont(8.25));
    label2_->setAlignment(Qt::AlignCenter);
    label2_->setText(QStringLiteral("Version ") +
                     QString::fromLatin1(kVersion.data(), static_cast<qsizetype>(kVersion.size())) +
                     QStringLiteral("    (18 Dec 2019)"));

    image1_ = new QLabel(this);
    image1_->setGeometry(296, 8, 289, 212);
    image1_->setScaledContents(true);
    // Scaled contents stretch the picture to the label's 289 × 212, whatever size the picture
    // itself has.
    image1_->setPixmap(ui::SatellitePicture());

    label11_ = MakeLabel(this, QRect(8, 232, 569, 81), ui::ArialFont(8.25));
    label11_->setWordWrap(true);
    label11_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ui::SetColour(label11_, QPalette::WindowText, ui::kCaptionGrey);
    label11_->setText(DisclaimerText());
}

void Info::keyPressEvent(QKeyEvent* event) {
    // Only Esc with no modifier closes the window. Shift+Esc and the like go to the base handler.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Info::showEvent(QShowEvent* event) {
    // centred_ is set first, so a window that is closed and shown again keeps wherever it was
    // moved. centreOver_ is a QPointer, so it reads nullptr once the main window is gone, and then
    // no centring happens.
    if (!centred_ && centreOver_ != nullptr) {
        centred_ = true;
        // Centred over the main window, moved onto the screen where that reaches past its edge.
        const QRect over = centreOver_->window()->frameGeometry();
        const QMargins margins = ui::FrameMargins(*this, centreOver_->window());
        // The client size is grown by the frame margins, so the whole outer frame is centred, not
        // only the client area.
        QRect frame(QPoint(), size().grownBy(margins));
        frame.moveCenter(over.center());
        ui::PlaceTopLevel(*this, centreOver_, QRect(), frame);
    }
    QWidget::showEvent(event);
}

}  // namespace velmira
