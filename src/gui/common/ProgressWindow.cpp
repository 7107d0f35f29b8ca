#include "gui/common/ProgressWindow.h"

#include "gui/common/BoxParent.h"

#include <QApplication>
#include <QProgressDialog>

namespace {
constexpr qint64 kUpdateInterval = 50; // ms
}

ProgressWindow::ProgressWindow(QWidget* parent) : m_parent(parent) {}

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::start(const QString& caption, int total)
{
    // A window still open from an unfinished pass must not become the new one's parent.
    finish();
    QWidget* parent = boxParent(m_parent);
    m_keyboard = std::make_unique<KeyboardReturn>(parent);
    m_dialog = std::make_unique<QProgressDialog>(caption, QStringLiteral("取消(&C)"), 0,
                                                 std::max(total, 0), parent);
    m_dialog->setWindowTitle(QStringLiteral("Veltrano"));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(0);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_done = 0;
    m_dialog->setValue(0);
    m_shown.start();
}

bool ProgressWindow::step()
{
    if (!m_dialog)
        return false;
    const bool reachesEnd = m_done + 1 == m_dialog->maximum();
    if (m_done < m_dialog->maximum())
        ++m_done;
    // The last step is always shown; the others when 50 ms have passed.
    if (!reachesEnd && m_shown.elapsed() < kUpdateInterval)
        return m_dialog->wasCanceled();
    m_shown.restart();
    m_dialog->setValue(m_done);
    // Lets pending input through, the cancel button among it.
    QApplication::processEvents();
    return m_dialog->wasCanceled();
}

void ProgressWindow::finish()
{
    m_dialog.reset();
    m_keyboard.reset();
}
