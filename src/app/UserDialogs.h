#pragma once

// The modal dialogs that commands of the main window show, behind an interface so that
// tests can answer them without a person.

#include <QString>
#include <QStringList>

#include <optional>

#include <memory>

class QFileDialog;
class QInputDialog;
class QWidget;

namespace velmira::ui {

class UserDialogs {
  public:
    enum class Icon { None, Information, Critical };

    virtual ~UserDialogs() = default;

    // Shows the file-open dialog over parent with the given name filters (the first one
    // active), no title and no start folder of ours, several files selectable.
    // Returns the chosen full paths, or nullopt when the user cancels.
    virtual std::optional<QStringList> GetOpenFileNames(QWidget* parent,
                                                        const QStringList& filters) = 0;

    // Shows the file-save dialog over parent with the caption and the name filters
    // ("Caption (*.ext)" each, the first one active); a name typed without an extension gets
    // the active filter's, and an existing file is replaced only when the user agrees. A
    // start path opens the dialog in its folder with its name filled in; empty, in the
    // dialog's own choice of folder.
    // Returns the chosen full path, or nullopt when the user cancels.
    virtual std::optional<QString> GetSaveFileName(QWidget* parent, const QString& caption,
                                                   const QStringList& filters,
                                                   const QString& start = QString()) = 0;

    // Shows the file-open dialog as GetOpenFileNames does, titled caption, for one existing
    // file. Returns its full path, or nullopt when the user cancels.
    virtual std::optional<QString> GetOpenFileName(QWidget* parent, const QString& caption,
                                                   const QStringList& filters) = 0;

    // Asks for one line of text under label in a modal dialog titled title, starting from
    // initial. Returns the text as entered, or nullopt when the user cancels.
    virtual std::optional<QString> GetText(QWidget* parent, const QString& title,
                                           const QString& label, const QString& initial) = 0;

    // Shows a modal message box over parent with an OK button alone and waits until it
    // is closed.
    virtual void ShowMessage(QWidget* parent, const QString& title, const QString& text,
                             Icon icon) = 0;
};

// Takes the name filters, "Caption (patterns)" each, the first one active; returns the
// file-open dialog for several existing files that QtUserDialogs shows. Every entry keeps
// its caption, and an "All Files (*.*)" entry lists every file, also where "*.*" would
// hide names without a dot.
std::unique_ptr<QFileDialog> MakeOpenDialog(QWidget* parent, const QStringList& filters);

// Takes the caption and the name filters, "Caption (*.ext)" each, the first one active;
// returns the file-save dialog that QtUserDialogs shows, which gives a bare name the
// extension of the filter in use.
std::unique_ptr<QFileDialog> MakeSaveDialog(QWidget* parent, const QString& caption,
                                            const QStringList& filters);

// Takes the title, the label and the text to start from; returns the one-line text dialog
// that QtUserDialogs shows, wide enough for its whole title in the title bar.
std::unique_ptr<QInputDialog> MakeTextDialog(QWidget* parent, const QString& title,
                                             const QString& label, const QString& initial);

// The real dialogs: QFileDialog and QMessageBox.
class QtUserDialogs final : public UserDialogs {
  public:
    std::optional<QStringList> GetOpenFileNames(QWidget* parent,
                                                const QStringList& filters) override;
    std::optional<QString> GetSaveFileName(QWidget* parent, const QString& caption,
                                           const QStringList& filters,
                                           const QString& start = QString()) override;
    std::optional<QString> GetOpenFileName(QWidget* parent, const QString& caption,
                                           const QStringList& filters) override;
    std::optional<QString> GetText(QWidget* parent, const QString& title, const QString& label,
                                   const QString& initial) override;
    void ShowMessage(QWidget* parent, const QString& title, const QString& text,
                     Icon icon) override;
};

}  // namespace velmira::ui
