// Mouse exploration of TrendChart: the row tooltip, wheel zoom, drag pan, click on a row,
// double-click back to all rows. None of it changes the drawing until the user acts.

#include <QApplication>
#include <QHelpEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QTimerEvent>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

#include "app/chart/TrendChart.h"

namespace velmira {

namespace {

constexpr double kZoomPerNotch = 1.25;  // one wheel notch (120 eighths of a degree)
constexpr int kDragThreshold = 3;       // px a press may move and still count as a click

}  // namespace

bool TrendChart::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int row = RowAt(help->pos());
        if (row > 0) {
            const QString text = tipOf_ ? tipOf_(row)
                                        : RowLabel(row) + QStringLiteral("  ") +
                                              locale().toString(Value(row));
            QToolTip::showText(help->globalPos(), text, this);
            return true;
        }
        // Off the rows the widget's own tooltip stands, as it always has.
    }
    return QWidget::event(event);
}

void TrendChart::wheelEvent(QWheelEvent* event) {
    const int notches = event->angleDelta().y();
    if (notches == 0 || RowCount() == 0) {
        event->ignore();
        return;
    }
    ZoomAt(event->position().x(), std::pow(kZoomPerNotch, notches / 120.0));
    event->accept();
}

void TrendChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressAt_ = event->position().toPoint();
    dragging_ = false;
    releaseEndsDoubleClick_ = false;
    dragRemainder_ = 0;
    event->accept();
}

void TrendChart::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) == 0) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    if (!dragging_ && std::abs(at.x() - pressAt_.x()) < kDragThreshold) return;
    if (!dragging_) {
        dragging_ = true;
        setCursor(Qt::ClosedHandCursor);
    }
    PanByPixels(at.x() - pressAt_.x());
    pressAt_ = at;
    event->accept();
}

void TrendChart::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (dragging_) {
        dragging_ = false;
        unsetCursor();
    } else if (releaseEndsDoubleClick_) {
        releaseEndsDoubleClick_ = false;
    } else if (const int row = RowAt(event->position().toPoint()); row > 0) {
        if (viewCount_ > 0) {
            // Zoomed, this click may be the first half of a double-click, which shows all
            // rows and nothing else: the click counts once no second one follows.
            clickedRow_ = row;
            clickTimer_.start(QApplication::doubleClickInterval(), this);
        } else {
            emit RowClicked(row);
        }
    }
    event->accept();
}

void TrendChart::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    clickTimer_.stop();
    clickedRow_ = 0;
    releaseEndsDoubleClick_ = true;
    ResetView();
    event->accept();
}

void TrendChart::timerEvent(QTimerEvent* event) {
    if (event->timerId() != clickTimer_.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    clickTimer_.stop();
    const int row = clickedRow_;
    clickedRow_ = 0;
    if (row > 0 && row <= RowCount()) emit RowClicked(row);
}

}  // namespace velmira
