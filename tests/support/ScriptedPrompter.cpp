#include "support/ScriptedPrompter.h"

#include <gtest/gtest.h>

ScriptedPrompter::~ScriptedPrompter()
{
    EXPECT_TRUE(m_answers.empty()) << "answers left unused";
    EXPECT_TRUE(m_files.empty()) << "file choices left unused";
    EXPECT_TRUE(m_inputs.empty()) << "inputs left unused";
    EXPECT_TRUE(m_ticks.empty()) << "ticked lists left unused";
}

void ScriptedPrompter::message(Icon icon, const QString& title, const QString& text)
{
    shown.append({icon, title, text});
}

Prompter::Answer ScriptedPrompter::ask(Icon icon, const QString& title, const QString& text, int,
                                       std::optional<Answer> defaultAnswer)
{
    shown.append({icon, title, text});
    defaults.append(defaultAnswer);
    if (m_answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return Answer::Cancel;
    }
    const Answer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

std::optional<QString> ScriptedPrompter::chooseSaveFile(const QString&, const QString&,
                                                        const QString& suggestedName)
{
    saveSuggestions.append(suggestedName);
    if (m_files.empty()) {
        ADD_FAILURE() << "unexpected save dialog";
        return std::nullopt;
    }
    const std::optional<QString> path = std::move(m_files.front());
    m_files.pop_front();
    return path;
}

std::optional<QString> ScriptedPrompter::input(const QString& title, const QString& prompt,
                                               const QString& text)
{
    shown.append({Icon::None, title, prompt});
    inputTexts.append(text);
    if (m_inputs.empty()) {
        ADD_FAILURE() << "unexpected input box: " << prompt.toStdString();
        return std::nullopt;
    }
    const std::optional<QString> answer = std::move(m_inputs.front());
    m_inputs.pop_front();
    return answer;
}

std::optional<QList<int>> ScriptedPrompter::chooseItems(const QString& title, const QString& text,
                                                        const QList<Choice>& choices)
{
    shown.append({Icon::Question, title, text});
    choiceLists.append(choices);
    if (m_ticks.empty()) {
        ADD_FAILURE() << "unexpected list of check boxes: " << text.toStdString();
        return std::nullopt;
    }
    const std::optional<QList<int>> ticked = std::move(m_ticks.front());
    m_ticks.pop_front();
    return ticked;
}
