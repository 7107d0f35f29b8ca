#pragma once

#include "core/Interaction.h"

// What the password dialog gave back when it closed with 确定.
struct PasswordEntry
{
    QString oldPassword;
    QString newPassword;
    QString repeated;
    bool edited = false; // any of the three boxes was edited
};

// The password prompts, offered by prompters besides the Prompter seam: the
// GUI answers with its masked boxes, veltrano-cli with --password, tests from
// a script. A prompter without them cancels every password prompt.
class PasswordPrompts
{
public:
    virtual ~PasswordPrompts() = default;
    // A one-line input box whose text shows as "*"; nothing when cancelled.
    virtual std::optional<QString> inputSecret(const QString& title, const QString& prompt) = 0;
    // The password dialog with its old, new and repeated boxes (the old one
    // only when `oldEnabled`); nothing unless it closed with 确定.
    virtual std::optional<PasswordEntry> askPasswords(const QString& caption, const QString& note,
                                                      bool oldEnabled) = 0;

    // The password prompts of `prompter`, or nullptr when it has none.
    static PasswordPrompts* of(Prompter& prompter)
    {
        return dynamic_cast<PasswordPrompts*>(&prompter);
    }
};
