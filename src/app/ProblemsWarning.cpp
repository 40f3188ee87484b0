/*
 * Shows a warning button that counts the problems of a ProblemSource and opens a dialog that lists
 * them. The button and the dialog both hold the source by reference and rewrite their text on its
 * Changed signal. The button does this through Follow, which also hides it at zero and emits
 * Updated; the dialog does it through Fill. The dialog is built on the first click, parented to
 * the button's window, and deleted when closed, so the QPointer empties and the next click builds
 * a new one.
 */
#include "app/ProblemsWarning.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "app/ProblemSource.h"

namespace velmira::ui {

namespace {

// Exactly one reads "1 problem"; any other count, zero included, is written as a number: subject
// "Limits" with 3 gives "Limits: 3 problems".
QString CountText(const QString& subject, qsizetype n) {
    return n == 1 ? QStringLiteral("%1: 1 problem").arg(subject)
                  : QStringLiteral("%1: %2 problems").arg(subject).arg(n);
}

}  // namespace

ProblemsDialog::ProblemsDialog(const ProblemSource& source, QWidget* parent)
    : QDialog(parent), source_(source), head_(new QLabel(this)), list_(new QPlainTextEdit(this)) {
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
    connect(&source_, &ProblemSource::Changed, this, &ProblemsDialog::Fill);
    Fill();
    // Wide enough for the longest problem, paths being long, and high enough for a file of
    // many; within the screen, beyond which the list scrolls.
    const QFontMetrics metrics(list_->font());
    int width = 480;
    for (const QString& problem : source_.Problems())
        width = std::max(width, metrics.horizontalAdvance(problem) + 60);
    // The height allows at least 8 lines: 3 problems with a line spacing of 16 px give 8 × 16 +
    // 150 = 278 px. The size is set only here, so later changes to the problems do not resize an
    // open dialog.
    const auto lines = static_cast<int>(std::max<qsizetype>(source_.Problems().size(), 8));
    QSize size(width, lines * metrics.lineSpacing() + 150);
    // Without a parent no screen is known, and the size is not capped.
    if (const QScreen* screen = parent != nullptr ? parent->screen() : nullptr)
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
}

QString ProblemsDialog::Text() const {
    return list_->toPlainText();
}

void ProblemsDialog::Fill() {
    const ProblemsWording wording = source_.Wording();
    setWindowTitle(wording.title);
    head_->setText(wording.head);
    list_->setPlainText(source_.Problems().join(QLatin1Char('\n')));
}

ProblemsWarning::ProblemsWarning(const ProblemSource& source, QWidget* parent)
    : QToolButton(parent), source_(source) {
    setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(false);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, &ProblemsWarning::ShowList);
    connect(&source_, &ProblemSource::Changed, this, &ProblemsWarning::Follow);
    Follow();
}

void ProblemsWarning::ShowList() {
    if (list_ == nullptr) list_ = new ProblemsDialog(source_, window());
    list_->show();
    list_->raise();
    list_->activateWindow();
}

ProblemsDialog* ProblemsWarning::List() const {
    return list_.data();
}

void ProblemsWarning::Follow() {
    const qsizetype n = source_.Problems().size();
    const ProblemsWording wording = source_.Wording();
    setText(CountText(wording.subject, n));
    setToolTip(wording.tip);
    setVisible(n > 0);
    emit Updated();
}

}  // namespace velmira::ui
