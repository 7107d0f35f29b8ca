#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The seam through which the core speaks to the user. The GUI answers with
// message boxes and dialogs, veltrano-cli prints to stderr and answers from
// flags, tests script the answers and record every title and text.
class Prompter
{
public:
    enum class Icon
    {
        None,
        Information,
        Warning,
        Error,
        Question
    };
    enum class Answer
    {
        Yes,
        No,
        Cancel,
        Ok
    };
    enum Button
    {
        YesButton = 1,
        NoButton = 2,
        CancelButton = 4,
        OkButton = 8
    };

    virtual ~Prompter() = default;

    // A message box with one OK button. An empty title means the program title.
    virtual void message(Icon icon, const QString& title, const QString& text) = 0;
    // A question with the icon of its kind; `buttons` is a combination of Button values.
    // `defaultAnswer` is the button that Enter presses; without one the box takes its
    // first of 是 and 确定. Questions that destroy or overwrite default to Answer::No.
    virtual Answer ask(Icon icon, const QString& title, const QString& text, int buttons,
                       std::optional<Answer> defaultAnswer = std::nullopt) = 0;
    // An input box with `text` as the initial value; nothing when the user cancels.
    // Prompters that never take input cancel.
    virtual std::optional<QString> input(const QString& title, const QString& prompt,
                                         const QString& text)
    {
        Q_UNUSED(title);
        Q_UNUSED(prompt);
        Q_UNUSED(text);
        return std::nullopt;
    }
    // One line of a list of check boxes.
    struct Choice
    {
        QString text;
        bool checked = true;
    };
    // A list of check boxes under `text`: the indexes of the boxes ticked when the user
    // confirms, nothing when the user cancels. Prompters that cannot show a list take
    // the boxes as they were ticked.
    virtual std::optional<QList<int>> chooseItems(const QString& title, const QString& text,
                                                  const QList<Choice>& choices)
    {
        Q_UNUSED(title);
        Q_UNUSED(text);
        QList<int> ticked;
        for (int i = 0; i < choices.size(); ++i) {
            if (choices[i].checked)
                ticked.append(i);
        }
        return ticked;
    }
    // A file to save to, or nothing when the user cancels.
    virtual std::optional<QString> chooseSaveFile(const QString& title, const QString& filter,
                                                  const QString& suggestedName) = 0;

    void inform(const QString& title, const QString& text)
    {
        message(Icon::Information, title, text);
    }
    void warn(const QString& title, const QString& text) { message(Icon::Warning, title, text); }
    void error(const QString& title, const QString& text) { message(Icon::Error, title, text); }
    void plain(const QString& text) { message(Icon::None, QString(), text); }
};

// A progress window with a cancel button. `step` lets pending input through
// and tells whether the user cancelled.
class Progress
{
public:
    virtual ~Progress() = default;
    virtual void start(const QString& caption, int total) = 0;
    virtual bool step() = 0;
    virtual void finish() = 0;
};

// Progress that nobody sees: for batch runs and tests that do not cancel.
class SilentProgress : public Progress
{
public:
    void start(const QString&, int) override {}
    bool step() override { return false; }
    void finish() override {}
};

// A prompter for work that speaks to nobody (live results): messages are
// dropped, questions answered No, file choices cancelled.
class SilentPrompter : public Prompter
{
public:
    void message(Icon, const QString&, const QString&) override {}
    Answer ask(Icon, const QString&, const QString&, int, std::optional<Answer>) override
    {
        return Answer::No;
    }
    std::optional<QString> chooseSaveFile(const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
};
