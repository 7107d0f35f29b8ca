#pragma once

#include "core/Interaction.h"
#include "support/QtPrinters.h"

#include <QList>
#include <deque>
#include <variant>

// Records every message and question; answers questions and file choices from
// a script. An unexpected question or an answer left unused fails the test.
class ScriptedPrompter : public Prompter
{
public:
    struct Shown
    {
        Icon icon;
        QString title;
        QString text;
        bool operator==(const Shown&) const = default;
        friend void PrintTo(const Shown& shown, std::ostream* os)
        {
            *os << '[' << int(shown.icon) << ' ' << shown.title.toStdString() << "] "
                << shown.text.toStdString();
        }
    };

    ~ScriptedPrompter() override;

    void answerNext(Answer answer) { m_answers.push_back(answer); }
    void chooseNext(std::optional<QString> path) { m_files.push_back(std::move(path)); }
    void inputNext(std::optional<QString> text) { m_inputs.push_back(std::move(text)); }
    // The boxes the next list of check boxes leaves ticked; nothing: cancelled.
    void tickNext(std::optional<QList<int>> ticked) { m_ticks.push_back(std::move(ticked)); }

    void message(Icon icon, const QString& title, const QString& text) override;
    Answer ask(Icon icon, const QString& title, const QString& text, int buttons,
               std::optional<Answer> defaultAnswer = std::nullopt) override;
    std::optional<QString> chooseSaveFile(const QString& title, const QString& filter,
                                          const QString& suggestedName) override;
    std::optional<QString> input(const QString& title, const QString& prompt,
                                 const QString& text) override;
    std::optional<QList<int>> chooseItems(const QString& title, const QString& text,
                                          const QList<Choice>& choices) override;

    QList<Shown> shown;                    // messages and questions in the order they appeared
    QList<std::optional<Answer>> defaults; // the default answer of every question, in order
    QStringList saveSuggestions;           // suggested names of the save dialogs
    QStringList inputTexts;                // initial texts of the input boxes
    QList<QList<Choice>> choiceLists;      // the lines of every list of check boxes

private:
    std::deque<Answer> m_answers;
    std::deque<std::optional<QString>> m_files;
    std::deque<std::optional<QString>> m_inputs;
    std::deque<std::optional<QList<int>>> m_ticks;
};
