#pragma once

#include <QObject>

// Remembers where the user left each named dialog: its geometry is restored
// the first time it shows in a run and stored each time it hides. Message
// boxes, file dialogs and progress windows are left to themselves.
class WindowMemory : public QObject
{
    Q_OBJECT
public:
    explicit WindowMemory(QObject* parent = nullptr);

    // Watches every window of the application.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
