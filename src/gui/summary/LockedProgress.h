#pragma once

#include "core/Interaction.h"

class PassLock;

// A progress window that holds the pass lock while it is shown, so that the
// commands are disabled exactly while the pass lets input through.
class LockedProgress : public Progress
{
public:
    LockedProgress(Progress& window, PassLock& lock) : m_window(window), m_lock(lock) {}

    void start(const QString& caption, int total) override;
    bool step() override { return m_window.step(); }
    void finish() override;

private:
    Progress& m_window;
    PassLock& m_lock;
};
