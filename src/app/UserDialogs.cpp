#include "app/UserDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace velmira::ui {

std::unique_ptr<QFileDialog> MakeOpenDialog(QWidget* parent, const QStringList& filters) {
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
#ifdef Q_OS_WIN
    // Windows' own dialog lets "*.*" match every name, with or without a dot.
    dialog->setNameFilters(filters);
#else
    // Elsewhere "*.*" asks for a dot. Qt's own dialog takes a filter's patterns from its
    // last parentheses and, with the details hidden, shows what stands before them: so each
    // entry carries its caption whole, then the patterns it really applies.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    QStringList shown;
    for (const QString& filter : filters) {
        const qsizetype open = filter.lastIndexOf(u'(');
        QString patterns = open >= 0 ? filter.mid(open + 1).chopped(1) : QStringLiteral("*");
        if (patterns == QStringLiteral("*.*")) patterns = QStringLiteral("*");
        shown << filter + QStringLiteral(" (") + patterns + u')';
    }
    dialog->setNameFilters(shown);
#endif
    return dialog;
}

std::optional<QStringList> QtUserDialogs::GetOpenFileNames(QWidget* parent,
                                                           const QStringList& filters) {
    const std::unique_ptr<QFileDialog> dialog = MakeOpenDialog(parent, filters);
    if (dialog->exec() != QDialog::Accepted) return std::nullopt;
    QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
}

std::optional<QString> QtUserDialogs::GetOpenFileName(QWidget* parent, const QString& caption,
                                                      const QStringList& filters) {
    const std::unique_ptr<QFileDialog> dialog = MakeOpenDialog(parent, filters);
    dialog->setWindowTitle(caption);
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (dialog->exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.front();
}

std::unique_ptr<QFileDialog> MakeSaveDialog(QWidget* parent, const QString& caption,
                                            const QStringList& filters) {
    auto dialog = std::make_unique<QFileDialog>(parent, caption);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(filters);
    // The extension of the filter in use (its first pattern's) is added to a bare name, so
    // that the file's format, which its name decides, is the one the user picked.
    const auto suffixOf = [](const QString& filter) {
        const qsizetype star = filter.indexOf(QStringLiteral("*."));
        return star < 0 ? QString() : filter.mid(star + 2).section(u')', 0, 0).section(u' ', 0, 0);
    };
    if (!filters.isEmpty()) dialog->setDefaultSuffix(suffixOf(filters.front()));
    QFileDialog* d = dialog.get();
    QObject::connect(d, &QFileDialog::filterSelected, d,
                     [d, suffixOf](const QString& filter) { d->setDefaultSuffix(suffixOf(filter)); });
    return dialog;
}

std::optional<QString> QtUserDialogs::GetSaveFileName(QWidget* parent, const QString& caption,
                                                      const QStringList& filters,
                                                      const QString& start) {
    const std::unique_ptr<QFileDialog> dialog = MakeSaveDialog(parent, caption, filters);
    if (!start.isEmpty()) {
        const QFileInfo at(start);
        dialog->setDirectory(at.absolutePath());
        dialog->selectFile(at.fileName());
    }
    if (dialog->exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.front();
}

std::unique_ptr<QInputDialog> MakeTextDialog(QWidget* parent, const QString& title,
                                             const QString& label, const QString& initial) {
    auto dialog = std::make_unique<QInputDialog>(parent);
    dialog->setWindowTitle(title);
    dialog->setLabelText(label);
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setTextValue(initial);
    // Sized by its contents alone, the dialog is narrower than its title, which the title
    // bar then cuts off. The bar also holds the icon and the buttons: room for those too.
    // The dialog's layout sets its minimum from the contents, over any minimum of the dialog's
    // own: the text box is widened instead.
    const QFontMetrics titleFont(QApplication::font("QMdiSubWindowTitleBar"));
    constexpr int kTitleBarExtras = 160;
    if (auto* box = dialog->findChild<QLineEdit*>())
        box->setMinimumWidth(titleFont.horizontalAdvance(title) + kTitleBarExtras);
    return dialog;
}

std::optional<QString> QtUserDialogs::GetText(QWidget* parent, const QString& title,
                                              const QString& label, const QString& initial) {
    const std::unique_ptr<QInputDialog> dialog = MakeTextDialog(parent, title, label, initial);
    if (dialog->exec() != QDialog::Accepted) return std::nullopt;
    return dialog->textValue();
}

void QtUserDialogs::ShowMessage(QWidget* parent, const QString& title, const QString& text,
                                Icon icon) {
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    if (icon == Icon::Information) boxIcon = QMessageBox::Information;
    if (icon == Icon::Critical) boxIcon = QMessageBox::Critical;
    QMessageBox box(boxIcon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace velmira::ui
