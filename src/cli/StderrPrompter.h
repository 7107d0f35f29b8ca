#pragma once

#include "core/storage/PasswordPrompts.h"

#include <QTextStream>

// The CLI's side of the interaction seam: messages go to stderr as
// "[title] text", questions take the answer the command chose, and the save
// dialog "chooses" the file named on the command line.
class StderrPrompter : public Prompter, public PasswordPrompts
{
public:
    explicit StderrPrompter(QTextStream& err) : m_err(err) {}

    // `otherwise` names the option that answers otherwise; a question answered
    // 否 or 取消 ends with it, so the user learns how to get the other answer.
    void setAnswer(Answer answer, const QString& otherwise = QString())
    {
        m_answer = answer;
        m_otherwise = otherwise;
    }
    // The questions of one step take another answer; the command's own comes back after.
    class Answering
    {
    public:
        Answering(StderrPrompter& prompter, Answer answer, const QString& otherwise)
            : m_prompter(prompter), m_answer(prompter.m_answer), m_otherwise(prompter.m_otherwise)
        {
            prompter.setAnswer(answer, otherwise);
        }
        ~Answering() { m_prompter.setAnswer(m_answer, m_otherwise); }

    private:
        StderrPrompter& m_prompter;
        Answer m_answer;
        QString m_otherwise;
    };
    void setSaveTarget(const QString& path) { m_saveTarget = path; }
    // The answer of the password prompts; without one they are cancelled.
    void setPassword(std::optional<QString> password) { m_password = std::move(password); }
    // What the password dialog is given: the old and the new password.
    void setPasswordEntry(std::optional<PasswordEntry> entry) { m_entry = std::move(entry); }
    // The text the next input box takes; without one the box is cancelled.
    void setInput(std::optional<QString> text) { m_input = std::move(text); }

    void message(Icon icon, const QString& title, const QString& text) override;
    Answer ask(Icon icon, const QString& title, const QString& text, int buttons,
               std::optional<Answer> defaultAnswer = std::nullopt) override;
    std::optional<QString> chooseSaveFile(const QString& title, const QString& filter,
                                          const QString& suggestedName) override;
    std::optional<QString> inputSecret(const QString& title, const QString& prompt) override;
    std::optional<PasswordEntry> askPasswords(const QString& caption, const QString& note,
                                              bool oldEnabled) override;
    std::optional<QString> input(const QString& title, const QString& prompt,
                                 const QString& text) override;

private:
    QTextStream& m_err;
    Answer m_answer = Answer::Yes;
    QString m_otherwise;
    QString m_saveTarget;
    std::optional<QString> m_password;
    std::optional<PasswordEntry> m_entry;
    std::optional<QString> m_input;
};

// A message as the CLI prints it: user text it quotes cut to a readable length.
QString readableMessage(const QString& text);
