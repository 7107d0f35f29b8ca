#include "gui/common/BoxParent.h"

#include <QApplication>
#include <QWidget>

namespace {

// A window of the frame's own: the frame, or a window that it owns however
// deep. Without a frame every window of the program counts.
bool belongsTo(const QWidget* window, const QWidget* frame)
{
    if (!frame)
        return true;
    for (const QWidget* w = window; w; w = w->parentWidget()) {
        if (w == frame)
            return true;
    }
    return false;
}

} // namespace

QWidget* boxParent(QWidget* frame)
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    QWidget* active = QApplication::activeWindow();
    if (!active || !active->isVisible() || !belongsTo(active, frame))
        return frame;
    // Pop-ups and tool tips close as soon as a box opens; they never carry one.
    const Qt::WindowType type = active->windowType();
    return type == Qt::Popup || type == Qt::ToolTip ? frame : active;
}

KeyboardReturn::KeyboardReturn(QWidget* parent)
{
    if (parent && parent->window() == QApplication::activeWindow())
        m_window = parent->window();
}

KeyboardReturn::~KeyboardReturn()
{
    if (m_window && m_window->isVisible())
        m_window->activateWindow();
}
