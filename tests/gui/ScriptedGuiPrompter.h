#pragma once

#include "gui/common/GuiPrompter.h"

#include <QList>
#include <QStringList>
#include <deque>

// Records every box and dialog; answers from a script. Anything asked that
// the script did not expect is noted and fails the test in cleanup().
class ScriptedGuiPrompter : public GuiPrompter
{
public:
    struct Shown
    {
        Icon icon;
        QString title;
        QString text;
    };
    QList<Shown> shown;
    QList<std::optional<Answer>> defaults; // the default answer of every question, in order
    QStringList dialogs;                   // "title|filter" of every file dialog
    QStringList unexpected;
    std::deque<Answer> answers;
    std::deque<std::optional<QString>> saveFiles;
    std::deque<QStringList> openFiles;
    std::deque<std::optional<QString>> inputs;   // answers of the input boxes; nothing cancels
    QStringList inputTexts;                      // the texts the input boxes were opened with
    std::deque<std::optional<QList<int>>> ticks; // the lines left ticked; nothing cancels
    QList<QList<Choice>> choiceLists;            // the lines of every list of check boxes

    void message(Icon icon, const QString& title, const QString& text) override
    {
        shown.append({icon, title, text});
    }
    Answer ask(Icon icon, const QString& title, const QString& text, int,
               std::optional<Answer> defaultAnswer = std::nullopt) override
    {
        shown.append({icon, title, text});
        defaults.append(defaultAnswer);
        if (answers.empty()) {
            unexpected.append(text);
            return Answer::Cancel;
        }
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::optional<QList<int>> chooseItems(const QString& title, const QString& text,
                                          const QList<Choice>& choices) override
    {
        shown.append({Icon::Question, title, text});
        choiceLists.append(choices);
        if (ticks.empty()) {
            unexpected.append(text);
            return std::nullopt;
        }
        std::optional<QList<int>> ticked;
        ticked.swap(ticks.front());
        ticks.pop_front();
        return ticked;
    }
    std::optional<QString> chooseSaveFile(const QString& title, const QString& filter,
                                          const QString&) override
    {
        dialogs.append(title + QLatin1Char('|') + filter);
        if (saveFiles.empty()) {
            unexpected.append(title);
            return std::nullopt;
        }
        const QString file = saveFiles.front().value_or(QString());
        const bool chosen = saveFiles.front().has_value();
        saveFiles.pop_front();
        return chosen ? std::optional<QString>(file) : std::nullopt;
    }
    QStringList chooseOpenFiles(const QString& title, const QString& filter) override
    {
        dialogs.append(title + QLatin1Char('|') + filter);
        if (openFiles.empty()) {
            unexpected.append(title);
            return {};
        }
        auto files = openFiles.front();
        openFiles.pop_front();
        return files;
    }
    std::optional<QString> input(const QString& title, const QString& prompt,
                                 const QString& text) override
    {
        shown.append({Icon::None, title, prompt});
        inputTexts.append(text);
        if (inputs.empty()) {
            unexpected.append(prompt);
            return std::nullopt;
        }
        const bool typed = inputs.front().has_value();
        const QString answer = typed ? *inputs.front() : QString();
        inputs.pop_front();
        return typed ? std::optional<QString>(answer) : std::nullopt;
    }
    std::unique_ptr<Progress> createProgress() override
    {
        return std::make_unique<SilentProgress>();
    }
    QStringList texts() const // the texts shown, in order
    {
        QStringList out;
        for (const Shown& s : shown)
            out.append(s.text);
        return out;
    }
    bool finished() const
    {
        return unexpected.isEmpty() && answers.empty() && saveFiles.empty() && openFiles.empty() &&
               inputs.empty() && ticks.empty();
    }
};
