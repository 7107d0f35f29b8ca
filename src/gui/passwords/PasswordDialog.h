#pragma once

#include "core/storage/PasswordPrompts.h"

#include <QDialog>

class QLabel;
class QLineEdit;

// The password dialog (Tpassform): old, new and repeated password in masked
// boxes. 确定 is refused while the new and the repeated password differ.
class PasswordDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PasswordDialog(Prompter& prompter, QWidget* parent = nullptr);

    // Empties the boxes, sets the caption and the note, and enables the old
    // box (window colour) or disables it (grey) before each showing.
    void prepare(const QString& caption, const QString& note, bool oldEnabled);
    PasswordEntry entry() const;

    // An input box whose text shows as "*", for the password prompts.
    static std::optional<QString> askSecret(QWidget* parent, const QString& title,
                                            const QString& prompt);

public slots:
    void done(int result) override;

private:
    Prompter& m_prompter;
    QLineEdit* m_old = nullptr;
    QLineEdit* m_new = nullptr;
    QLineEdit* m_repeat = nullptr;
    QLabel* m_note = nullptr;
    bool m_edited = false;
};
