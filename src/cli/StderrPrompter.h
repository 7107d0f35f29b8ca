#pragma once

#include "core/Interaction.h"

#include <QTextStream>

// The CLI's side of the interaction seam: messages go to stderr as
// "[title] text", questions take the answer the command chose, and the save
// dialog "chooses" the file named on the command line.
class StderrPrompter : public Prompter
{
public:
    explicit StderrPrompter(QTextStream& err) : m_err(err) {}

    void setAnswer(Answer answer) { m_answer = answer; }
    void setSaveTarget(const QString& path) { m_saveTarget = path; }

    void message(Icon icon, const QString& title, const QString& text) override;
    Answer ask(Icon icon, const QString& title, const QString& text, int buttons) override;
    std::optional<QString> chooseSaveFile(const QString& title, const QString& filter,
                                          const QString& suggestedName) override;

private:
    QTextStream& m_err;
    Answer m_answer = Answer::Yes;
    QString m_saveTarget;
};
