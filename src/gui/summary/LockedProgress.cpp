/*
 * Engages the pass lock before the wrapped progress window starts and releases it after the window
 * finishes.
 */
#include "gui/summary/LockedProgress.h"

#include "gui/summary/PassLock.h"

void LockedProgress::start(const QString& caption, int total)
{
    m_lock.engage();
    m_window.start(caption, total);
}

void LockedProgress::finish()
{
    m_window.finish();
    m_lock.release();
}
