#include "support/ScriptedPrompter.h"

#include <gtest/gtest.h>

namespace {

// A progress window that reports to the one of its script.
class ForwardingProgress : public Progress
{
public:
    // The forwarder holds a reference, so the PromptScript must outlive every window that
    // progressWindow returns.
    explicit ForwardingProgress(Progress& target) : m_target(target) {}
    void start(const QString& caption, int total) override { m_target.start(caption, total); }
    bool step() override { return m_target.step(); }
    void finish() override { m_target.finish(); }

private:
    Progress& m_target;
};

} // namespace

void ScriptedProgress::start(const QString& caption, int total)
{
    captions.append(caption);
    totals.append(total);
}

bool ScriptedProgress::step()
{
    ++steps;
    // The hook runs at every step, even when the count already cancels. With cancelAtStep 3, the
    // third step returns true; the default of -1 never matches, because steps counts from 1.
    const bool hookCancels = onStep && onStep();
    return steps == cancelAtStep || hookCancels;
}

PromptScript::~PromptScript()
{
    // Without failAtOnce, leftover answers are left for finished() to report in the GUI test's
    // cleanup.
    if (!m_failAtOnce)
        return;
    EXPECT_TRUE(m_answers.empty()) << "answers left unused";
    EXPECT_TRUE(m_saveFiles.empty() && m_openFiles.empty()) << "file choices left unused";
    EXPECT_TRUE(m_inputs.empty()) << "inputs left unused";
    EXPECT_TRUE(m_ticks.empty()) << "ticked lists left unused";
    EXPECT_TRUE(m_secrets.empty() && m_entries.empty()) << "passwords left unused";
}

QStringList PromptScript::texts() const
{
    QStringList out;
    for (const Shown& s : shown)
        out.append(s.text);
    return out;
}

bool PromptScript::finished() const
{
    return unexpected.isEmpty() && m_answers.empty() && m_saveFiles.empty() &&
           m_openFiles.empty() && m_inputs.empty() && m_ticks.empty() && m_secrets.empty() &&
           m_entries.empty();
}

std::unique_ptr<Progress> PromptScript::progressWindow()
{
    return std::make_unique<ForwardingProgress>(progress);
}

template <typename T> T PromptScript::next(std::deque<T>& script, const QString& what, T answer)
{
    // Without a scripted answer, the fallback stands for cancelling: Cancel for a question, no
    // value or no files for the other prompts.
    if (script.empty()) {
        unexpected.append(what);
        if (m_failAtOnce)
            ADD_FAILURE() << "unexpected: " << what.toStdString();
        return answer;
    }
    // Swapped rather than moved out: GCC takes a moved optional for uninitialised.
    std::swap(answer, script.front());
    script.pop_front();
    return answer;
}

void PromptScript::scriptMessage(Icon icon, const QString& title, const QString& text)
{
    shown.append({icon, title, text});
    // A message without a title is recorded as its text alone. For example, title "保存" and text
    // "done" give "[保存]done".
    messages.append(title.isEmpty() ? text : QLatin1Char('[') + title + QLatin1Char(']') + text);
}

Prompter::Answer PromptScript::scriptAsk(Icon icon, const QString& title, const QString& text,
                                         std::optional<Answer> defaultAnswer)
{
    shown.append({icon, title, text});
    defaults.append(defaultAnswer);
    // The question is recorded before its answer is taken, so `shown` and `defaults` keep every
    // question, answered or not.
    return next(m_answers, text, Answer::Cancel);
}

std::optional<QString> PromptScript::scriptInput(const QString& title, const QString& prompt,
                                                 const QString& text)
{
    shown.append({Icon::None, title, prompt});
    inputTexts.append(text);
    return next(m_inputs, prompt, {});
}

std::optional<QList<int>> PromptScript::scriptChooseItems(const QString& title, const QString& text,
                                                          const QList<Choice>& choices)
{
    shown.append({Icon::Question, title, text});
    choiceLists.append(choices);
    return next(m_ticks, text, {});
}

std::optional<QString> PromptScript::scriptSaveFile(const QString& title, const QString& filter,
                                                    const QString& suggestedName)
{
    dialogs.append(title + QLatin1Char('|') + filter);
    saveSuggestions.append(suggestedName);
    return next(m_saveFiles, title, {});
}

QStringList PromptScript::scriptOpenFiles(const QString& title, const QString& filter)
{
    dialogs.append(title + QLatin1Char('|') + filter);
    return next(m_openFiles, title, {});
}

std::optional<QString> PromptScript::scriptSecret(const QString& title, const QString& prompt)
{
    messages.append(QLatin1Char('<') + title + QStringLiteral("> ") + prompt);
    return next(m_secrets, prompt, {});
}

std::optional<PasswordEntry> PromptScript::scriptPasswords(const QString& caption,
                                                           const QString& note, bool oldEnabled)
{
    messages.append(QLatin1Char('{') + caption + QLatin1Char('}'));
    passwordNotes.append(note);
    oldPasswordEnabled.append(oldEnabled);
    return next(m_entries, caption, {});
}
