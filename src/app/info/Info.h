#pragma once

// The Info window: title, version, a picture and the warranty disclaimer.

#include <QPointer>
#include <QWidget>

class QGroupBox;
class QLabel;

namespace velmira {

class Info : public QWidget {
    Q_OBJECT

  public:
    // A modeless top-level window, centred over centreOver (may be nullptr) when first
    // shown. It has no parent widget: such a window would count as part of its parent,
    // and closing the main window would then end the program while Info is still open.
    explicit Info(QWidget* centreOver = nullptr);

    QLabel* Label1() const { return label1_; }
    QGroupBox* Frame1() const { return frame1_; }
    QLabel* Label2() const { return label2_; }
    QLabel* Image1() const { return image1_; }
    QLabel* Label11() const { return label11_; }

    // The disclaimer paragraph shown in Label11.
    static QString DisclaimerText();

  protected:
    void showEvent(QShowEvent* event) override;
    // Esc closes the window, as it closes a dialog.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QLabel* label1_ = nullptr;
    QGroupBox* frame1_ = nullptr;
    QLabel* label2_ = nullptr;
    QLabel* image1_ = nullptr;
    QLabel* label11_ = nullptr;
    QPointer<QWidget> centreOver_;
    bool centred_ = false;
};

}  // namespace velmira
