#pragma once

#include <QPointer>
#include <QWidget>

// The window a message box, question, input box, file dialog or progress
// window is shown over: the active modal dialog, else the active window when
// it is a visible window of this frame (such as the stay-on-top entry
// dialog), else the frame. A box under a stay-on-top window would open
// behind it and hand the focus and the next key presses to the frame.
QWidget* boxParent(QWidget* frame);

// Hands the keyboard back to the window a box opened over, if that window
// had it, once the box is gone. Left to the window system it may stay
// nowhere or go to the frame, and the next Enter with it.
class KeyboardReturn
{
public:
    explicit KeyboardReturn(QWidget* parent);
    ~KeyboardReturn();
    KeyboardReturn(const KeyboardReturn&) = delete;
    KeyboardReturn& operator=(const KeyboardReturn&) = delete;

private:
    QPointer<QWidget> m_window;
};
