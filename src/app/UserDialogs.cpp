#include "UserDialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace velmira::ui {

std::optional<QStringList> QtUserDialogs::GetOpenFileNames(QWidget* parent,
                                                           const QStringList& filters) {
    // An empty list is what the static dialog returns on cancel: a confirmed dialog always
    // holds at least one name.
    QStringList chosen =
        QFileDialog::getOpenFileNames(parent, QString(), QString(), filters.join(u";;"));
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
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
