#pragma once

#include "gui/common/GuiPrompter.h"

#include <QList>
#include <QStringList>

// Records the boxes shown as "[title]text" (the text alone for the program
// title) and counts questions and file choices, which it declines.
class RecordingPrompter : public GuiPrompter
{
public:
    QStringList messages;
    int questions = 0;
    QList<std::optional<Answer>> defaults; // the default answer of every question, in order

    void message(Icon, const QString& title, const QString& text) override
    {
        messages.append(title.isEmpty() ? text
                                        : QLatin1Char('[') + title + QLatin1Char(']') + text);
    }
    Answer ask(Icon, const QString&, const QString&, int,
               std::optional<Answer> defaultAnswer = std::nullopt) override
    {
        ++questions;
        defaults.append(defaultAnswer);
        return Answer::Cancel;
    }
    std::optional<QString> chooseSaveFile(const QString&, const QString&, const QString&) override
    {
        ++questions;
        return std::nullopt;
    }
    QStringList chooseOpenFiles(const QString&, const QString&) override
    {
        ++questions;
        return {};
    }
    std::unique_ptr<Progress> createProgress() override
    {
        return std::make_unique<SilentProgress>();
    }
};
