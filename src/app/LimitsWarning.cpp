/*
 * Shows a warning button while the limits files have problems and a dialog that lists them.
 * LimitsWarning counts the problems, hides itself when there are none, and emits Updated after
 * each change. A click opens one LimitsProblemsDialog, or brings it to the front if it is already
 * open. Both widgets listen to LimitsFiles::Changed, so the button text and the dialog's heading
 * and list follow the files. The dialog picks its size once, when it is built.
 */
#include "app/LimitsWarning.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "app/LimitsFiles.h"
#include "app/ShownPath.h"

namespace velmira::ui {

namespace {

QString CountText(qsizetype n) {
    // The singular form is used only for 1; for example, 3 gives "limits.ini: 3 problems".
    return n == 1 ? QStringLiteral("limits.ini: 1 problem")
                  : QStringLiteral("limits.ini: %1 problems").arg(n);
}

}  // namespace

LimitsProblemsDialog::LimitsProblemsDialog(const LimitsFiles& files, QWidget* parent)
    : QDialog(parent), files_(files), head_(new QLabel(this)), list_(new QPlainTextEdit(this)) {
    setWindowTitle(QStringLiteral("Problems in the limits files"));
    // Closing deletes the dialog, which clears the QPointer in LimitsWarning, so the next click
    // builds a new dialog.
    setAttribute(Qt::WA_DeleteOnClose);
    head_->setWordWrap(true);
    head_->setTextFormat(Qt::PlainText);
    list_->setReadOnly(true);
    list_->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(head_);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    connect(&files_, &LimitsFiles::Changed, this, &LimitsProblemsDialog::Fill);
    Fill();
    // Wide enough for the longest problem, paths being long, and high enough for a file of
    // many; within the screen, beyond which the list scrolls.
    const QFontMetrics metrics(list_->font());
    // Width is at least 480, or the widest problem plus 60 for the frame and margins.
    int width = 480;
    for (const QString& problem : files_.Problems())
        width = std::max(width, metrics.horizontalAdvance(problem) + 60);
    // Height allows for at least 8 lines: 3 problems at a line spacing of 16 give 8 * 16 + 150 =
    // 278.
    const auto lines = static_cast<int>(std::max<qsizetype>(files_.Problems().size(), 8));
    QSize size(width, lines * metrics.lineSpacing() + 150);
    // This is capped at 90% of the parent's screen; with no parent, the size is not capped.
    if (const QScreen* screen = parent != nullptr ? parent->screen() : nullptr)
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
}

QString LimitsProblemsDialog::Text() const {
    return list_->toPlainText();
}

void LimitsProblemsDialog::Fill() {
    const QStringList& problems = files_.Problems();
    QStringList shown;
    // Paths are joined in read order, for example "a, then b".
    for (const QString& path : files_.Paths()) shown << ShownPath(path);
    const QString read = shown.join(QStringLiteral(", then "));
    head_->setText(problems.isEmpty()
                       ? QStringLiteral("No problems: the limits files read cleanly. Read in "
                                        "this order (a missing file sets nothing): %1.")
                             .arg(read)
                       : QStringLiteral("These lines are skipped and the rest of each file "
                                        "counts. Read in this order (a missing file sets "
                                        "nothing): %1. The list follows the files as they "
                                        "change.")
                             .arg(read));
    list_->setPlainText(problems.join(QLatin1Char('\n')));
}

LimitsWarning::LimitsWarning(const LimitsFiles& files, QWidget* parent)
    : QToolButton(parent), files_(files) {
    setObjectName(QStringLiteral("LimitsWarning"));
    setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(false);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(QStringLiteral("Bad lines in limits.ini are skipped: click to list them"));
    connect(this, &QToolButton::clicked, this, &LimitsWarning::ShowList);
    connect(&files_, &LimitsFiles::Changed, this, &LimitsWarning::Follow);
    Follow();
}

void LimitsWarning::ShowList() {
    // A null pointer means no dialog is open or the last one deleted itself on close; otherwise
    // the open one is reused.
    if (list_ == nullptr) list_ = new LimitsProblemsDialog(files_, window());
    list_->show();
    list_->raise();
    list_->activateWindow();
}

LimitsProblemsDialog* LimitsWarning::List() const {
    return list_.data();
}

void LimitsWarning::Follow() {
    const qsizetype n = files_.Problems().size();
    setText(CountText(n));
    // The button is hidden at zero problems; Updated is emitted on every change, even if the count
    // stays the same.
    setVisible(n > 0);
    emit Updated();
}

}  // namespace velmira::ui
