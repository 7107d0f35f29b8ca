#pragma once

#include "core/Interaction.h"
#include "core/storage/PasswordPrompts.h"
#include "support/QtPrinters.h"

#include <QList>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

// A progress window nobody sees: it records its captions and totals, counts
// steps and finishes, and presses 取消 at step `cancelAtStep` or when `onStep`
// (run at every step) says so.
class ScriptedProgress : public Progress
{
public:
    void start(const QString& caption, int total) override;
    bool step() override;
    void finish() override { ++finished; }

    QStringList captions;
    QList<int> totals;
    int steps = 0;
    int finished = 0;
    int cancelAtStep = -1;
    std::function<bool()> onStep;
};

// What a scripted prompter answers and what it records: every box, question,
// input and list in the order they appeared, the file dialogs, the password
// prompts and the progress windows. Anything asked that the script did not
// expect is noted in `unexpected`.
class PromptScript
{
public:
    using Icon = Prompter::Icon;
    using Answer = Prompter::Answer;
    using Choice = Prompter::Choice;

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

    // The script, each answer used once in the order given.
    void answerNext(Answer answer) { m_answers.push_back(answer); }
    // The file the next save dialog chooses; nothing: cancelled.
    void chooseNext(std::optional<QString> path) { m_saveFiles.push_back(std::move(path)); }
    // The files the next open dialog chooses; none: cancelled.
    void openNext(QStringList files) { m_openFiles.push_back(std::move(files)); }
    // The text the next input box confirms; nothing: cancelled.
    void inputNext(std::optional<QString> text) { m_inputs.push_back(std::move(text)); }
    // The boxes the next list of check boxes leaves ticked; nothing: cancelled.
    void tickNext(std::optional<QList<int>> ticked) { m_ticks.push_back(std::move(ticked)); }
    // What the next masked input box confirms; nothing: cancelled.
    void secretNext(std::optional<QString> text) { m_secrets.push_back(std::move(text)); }
    // What the next password dialog gives back; nothing: cancelled.
    void passwordsNext(std::optional<PasswordEntry> entry)
    {
        m_entries.push_back(std::move(entry));
    }

    // What every progress window the prompter makes records and does.
    ScriptedProgress progress;

    QList<Shown> shown; // messages, questions, inputs and lists, in order
    // The message boxes and password prompts, one line each: "[title]text" for
    // a message (the text alone under the program title), "<title> prompt" for a
    // masked input box, "{caption}" for a password dialog.
    QStringList messages;
    QList<std::optional<Answer>> defaults; // the default answer of every question, in order
    QStringList dialogs;                   // "title|filter" of every file dialog
    QStringList saveSuggestions;           // suggested names of the save dialogs
    QStringList inputTexts;                // initial texts of the input boxes
    QList<QList<Choice>> choiceLists;      // the lines of every list of check boxes
    QStringList passwordNotes;             // the note of every password dialog
    QList<bool> oldPasswordEnabled;        // and whether its old password could be typed
    QStringList unexpected;                // what was asked without an answer in the script

    // The texts shown, in order.
    QStringList texts() const;
    // Nothing unexpected was asked and every answer was used.
    bool finished() const;
    // A progress window that reports to `progress`.
    std::unique_ptr<Progress> progressWindow();

protected:
    // `failAtOnce`: a test of the core fails at the unexpected prompt itself
    // and on answers left unused; GUI tests read finished() in their cleanup.
    explicit PromptScript(bool failAtOnce) : m_failAtOnce(failAtOnce) {}
    ~PromptScript();

    void scriptMessage(Icon icon, const QString& title, const QString& text);
    Answer scriptAsk(Icon icon, const QString& title, const QString& text,
                     std::optional<Answer> defaultAnswer);
    std::optional<QString> scriptInput(const QString& title, const QString& prompt,
                                       const QString& text);
    std::optional<QList<int>> scriptChooseItems(const QString& title, const QString& text,
                                                const QList<Choice>& choices);
    std::optional<QString> scriptSaveFile(const QString& title, const QString& filter,
                                          const QString& suggestedName);
    QStringList scriptOpenFiles(const QString& title, const QString& filter);
    std::optional<QString> scriptSecret(const QString& title, const QString& prompt);
    std::optional<PasswordEntry> scriptPasswords(const QString& caption, const QString& note,
                                                 bool oldEnabled);

private:
    // The next answer of `script`; without one, `answer`, and `what` is noted
    // as unexpected.
    template <typename T> T next(std::deque<T>& script, const QString& what, T answer);

    bool m_failAtOnce;
    std::deque<Answer> m_answers;
    std::deque<std::optional<QString>> m_saveFiles;
    std::deque<QStringList> m_openFiles;
    std::deque<std::optional<QString>> m_inputs;
    std::deque<std::optional<QList<int>>> m_ticks;
    std::deque<std::optional<QString>> m_secrets;
    std::deque<std::optional<PasswordEntry>> m_entries;
};

// A prompt script behind one seam of the program: the core's Prompter, or
// the window side of it (see tests/gui/ScriptedGuiPrompter.h). The password
// prompts come with it.
template <typename Seam>
class ScriptedSeam : public Seam, public PasswordPrompts, public PromptScript
{
public:
    using Icon = Prompter::Icon;
    using Answer = Prompter::Answer;
    using Choice = Prompter::Choice;

    void message(Icon icon, const QString& title, const QString& text) override
    {
        scriptMessage(icon, title, text);
    }
    Answer ask(Icon icon, const QString& title, const QString& text, int,
               std::optional<Answer> defaultAnswer = std::nullopt) override
    {
        return scriptAsk(icon, title, text, defaultAnswer);
    }
    std::optional<QString> input(const QString& title, const QString& prompt,
                                 const QString& text) override
    {
        return scriptInput(title, prompt, text);
    }
    std::optional<QList<int>> chooseItems(const QString& title, const QString& text,
                                          const QList<Choice>& choices) override
    {
        return scriptChooseItems(title, text, choices);
    }
    std::optional<QString> chooseSaveFile(const QString& title, const QString& filter,
                                          const QString& suggestedName) override
    {
        return scriptSaveFile(title, filter, suggestedName);
    }
    std::optional<QString> inputSecret(const QString& title, const QString& prompt) override
    {
        return scriptSecret(title, prompt);
    }
    std::optional<PasswordEntry> askPasswords(const QString& caption, const QString& note,
                                              bool oldEnabled) override
    {
        return scriptPasswords(caption, note, oldEnabled);
    }

protected:
    explicit ScriptedSeam(bool failAtOnce) : PromptScript(failAtOnce) {}
};

// The scripted prompter of the core's tests: an unexpected prompt or an
// answer left unused fails the test.
class ScriptedPrompter : public ScriptedSeam<Prompter>
{
public:
    ScriptedPrompter() : ScriptedSeam(true) {}
};
