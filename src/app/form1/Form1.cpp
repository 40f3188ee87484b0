#include "app/form1/Form1.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QUrl>

#include <array>
#include <charconv>
#include <string>

#include "app/Artwork.h"
#include "app/DesktopCommands.h"
#include "app/DesktopSettings.h"
#include "app/LiveSources.h"
#include "app/LocaleText.h"
#include "app/ShownPath.h"
#include "app/UserDialogs.h"
#include "app/WindowOnScreen.h"
#include "app/chart/TrendChart.h"
#include "app/info/Info.h"
#include "app/orbit/OrbitCommands.h"
#include "decoding/Beacon.h"
#include "export/Exports.h"

namespace velmira {

Form1::Form1(std::unique_ptr<ui::UserDialogs> dialogs, QWidget* parent)
    : Form1(std::move(dialogs), ProgramPlace::OfThisProgram(), parent) {}

Form1::Form1(std::unique_ptr<ui::UserDialogs> dialogs, ProgramPlace place, QWidget* parent)
    : QMainWindow(parent), dialogs_(std::move(dialogs)), place_(std::move(place)) {
    if (!dialogs_) dialogs_ = std::make_unique<ui::QtUserDialogs>();
    setWindowTitle(QStringLiteral("VELMIRA Telemetry Beacon Decoder (QX0ZZ)   "));
    // A fixed window with minimize and close box only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowIcon(ui::ProgramIcon());
    setAcceptDrops(true);

    auto* client = new QWidget(this);
    setCentralWidget(client);
    ui_ = BuildForm1Controls(client, menuBar());
    // The window takes the size of the fixed client area plus the menu bar, and keeps it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    SetTextLocale(QLocale::system());
    ConnectControls();
    StartUp();
    CenterOnScreen();
    desktop_ = new DesktopCommands(*this);
    live_ = new LiveSources(*this);
    orbit_ = new OrbitCommands(*this);
    AddWarning(ui_.orbitWarning, *orbit_, QStringLiteral("OrbitWarning"));
}

Form1::~Form1() {
    SetRangeMessageHandler(std::move(previousRangeHandler_));
    LetConvertersFinish();
}

void Form1::ConnectControls() {
    for (int i = 0; i < kFieldCount; ++i) {
        // clicked, not toggled: clearing a button in code must not run the selection.
        connect(ui_.Option1[static_cast<std::size_t>(i)], &QRadioButton::clicked, this,
                [this, i] { Option1_Click(i); });
    }
    connect(ui_.HScroll1, &QScrollBar::valueChanged, this, [this] { HScroll1_Change(); });
    connect(ui_.Check1, &QCheckBox::clicked, this, [this] { Check1_Click(); });
    connect(ui_.Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(ui_.MenuFileOpen, &QAction::triggered, this, [this] { MenuFileOpen(); });
    connect(ui_.MenuFileExit, &QAction::triggered, this, [this] { MenuFileExit(); });
    connect(ui_.WriteCSVFile, &QAction::triggered, this, [this] { WriteCSVFile(); });
    connect(ui_.WriteTLMFile, &QAction::triggered, this, [this] { WriteTLMFile(); });
    connect(ui_.MnuInfo, &QAction::triggered, this, [this] { MnuInfo(); });
}

void Form1::StartUp() {
    // The byte-field readers' range message is the window's to show, as a box of its own.
    previousRangeHandler_ = SetRangeMessageHandler([this](std::string_view message) {
        dialogs_->ShowMessage(this, QString::fromLatin1(kProgramTitle),
                              QString::fromLatin1(message.data(), qsizetype(message.size())),
                              ui::UserDialogs::Icon::Information);
    });
    InitFieldCaptions();
    const std::string folder = place_.folder.toStdString();
    // The user's own conf.ini, read after the one beside the program, has the last word.
    state_.ImagePath = LoadImagePath(ui::UserConfigFolder().toStdString() + "/conf.ini",
                                     LoadImagePath(folder + "/conf.ini", folder + "/"));
    const QString statusBefore = ui_.Text4->text();
    LoadLimits();
    const std::array<std::string, 2> confPaths{folder + "/conf.ini",
                                               ui::UserConfigFolder().toStdString() + "/conf.ini"};
    Status bad;
    state_.sourceFilter = LoadSourceFilter(confPaths, bad);
    if (bad) {
        // As a bad line of limits.ini: said, and the window goes on, here without a filter.
        const QString limitsSaid =
            ui_.Text4->text() != statusBefore ? ui_.Text4->text() : QString();
        const QString said = ui::ShownMessage(*bad);
        ui_.Text4->setText(limitsSaid.isEmpty() ? said : limitsSaid + QStringLiteral("; ") + said);
        ui_.Text4->setCursorPosition(0);
    }
    // The merge window: the user's own conf.ini over the program's; a value that is no
    // number of seconds leaves the default.
    const std::string window =
        LoadSetting(confPaths[1], "MERGE_WINDOW", LoadSetting(confPaths[0], "MERGE_WINDOW", ""));
    if (!window.empty()) {
        // With "." whatever the locale the window runs in, as the file is written.
        double seconds = -1;
        const char* end = window.data() + window.size();
        const auto [stop, ec] = std::from_chars(window.data(), end, seconds);
        if (ec == std::errc{} && stop == end && seconds >= 0 && seconds <= 1e9)
            mergeWindow_ = seconds;
    }
    state_.SelectedField = 0;
    // No records yet: nothing to step through until a load brings some.
    ui_.HScroll1->setEnabled(false);
}

void Form1::CenterOnScreen() {
    adjustSize();
    // Where the user left it, moved onto the screen if that has changed since.
    if (const std::optional<QRect> was = ui::LoadWindowFrame(QStringLiteral("Form1"))) {
        ui::PlaceTopLevel(*this, nullptr, QRect(), was);
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    setGeometry(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
}

void Form1::SetTextLocale(const QLocale& locale) {
    locale_ = locale;
    decimalSeparator_ = ui::DecimalSeparator(locale);
    exportSeparator_ = ExportDecimalSeparator(decimalSeparator_);
    // The chart's value axis writes its numbers as the record view does.
    ui_.MSChart1->setLocale(locale);
}

Info* Form1::InfoWindow() const {
    return info_ != nullptr && info_->isVisible() ? info_.get() : nullptr;
}

void Form1::MnuInfo() {
    // A closed window is made anew, so that it loads afresh; an open one comes to the front.
    if (info_ == nullptr || !info_->isVisible()) info_ = std::make_unique<Info>(this);
    info_->show();
    info_->raise();
    info_->activateWindow();
}

void Form1::MenuFileExit() {
    exiting_ = true;
    if (info_ != nullptr) info_->close();
    close();
    QCoreApplication::quit();
}

void Form1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    SizePicture2();
}

void Form1::closeEvent(QCloseEvent* event) {
    exiting_ = true;
    ui::RememberFrame(QStringLiteral("Form1"), *this);
    QMainWindow::closeEvent(event);
}

void Form1::dragEnterEvent(QDragEnterEvent* event) {
    if (!loading_ && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) paths << url.toLocalFile();
    }
    if (paths.isEmpty() || loading_) return;
    event->acceptProposedAction();
    // Read after the drop has ended, so that the program the files came from is not held
    // up while they load.
    QMetaObject::invokeMethod(
        this, [this, paths] { OpenSelection(paths); }, Qt::QueuedConnection);
}

}  // namespace velmira
