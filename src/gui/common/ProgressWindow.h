#pragma once

#include "core/Interaction.h"

#include <QPointer>
#include <memory>

class QProgressDialog;
class QWidget;

// A modal progress window with the cancel button "取消(&C)".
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
    std::unique_ptr<QProgressDialog> m_dialog;
    int m_done = 0;
};
