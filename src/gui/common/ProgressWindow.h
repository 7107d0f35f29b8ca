#pragma once

#include "core/Interaction.h"

#include <QElapsedTimer>
#include <QPointer>
#include <memory>

class KeyboardReturn;
class QProgressDialog;
class QWidget;

// A modal progress window with the cancel button "取消(&C)". Steps are
// counted as they come; the window is redrawn and input let through at most
// every 50 ms, so a pass over 100,000 rows costs no more than it does unseen.
// It opens over the window that is active when the pass starts, the given
// parent standing in (see boxParent).
class ProgressWindow : public Progress
{
public:
    explicit ProgressWindow(QWidget* parent = nullptr);
    ~ProgressWindow() override;

    void start(const QString& caption, int total) override;
    bool step() override;
    void finish() override;

private:
    QPointer<QWidget> m_parent;
    std::unique_ptr<KeyboardReturn> m_keyboard; // outlives the window it is for
    std::unique_ptr<QProgressDialog> m_dialog;
    int m_done = 0;
    QElapsedTimer m_shown; // since the window was last brought up to date
};
