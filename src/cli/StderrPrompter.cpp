#include "cli/StderrPrompter.h"

#include "core/MessageText.h"
#include <utility>

namespace {

QString titled(const QString& title)
{
    return title.isEmpty() ? QStringLiteral("Veltrano") : title;
}

} // namespace

QString readableMessage(const QString& text)
{
    // Quoted user text (an expression in “ ”) is cut first, then the whole.
    QString result;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = text.indexOf(QChar(0x201C), from);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QChar(0x201D), open + 1);
        if (close < 0)
            break;
        result += text.mid(from, open + 1 - from);
        result += shortenedForMessage(text.mid(open + 1, close - open - 1), 80);
        from = close;
    }
    result += text.mid(from);
    return shortenedForMessage(result, 400);
}

void StderrPrompter::message(Icon, const QString& title, const QString& text)
{
    m_err << '[' << titled(title) << "] " << readableMessage(text) << '\n';
    m_err.flush();
}

// The command chose the answer beforehand; a default button means nothing here.
Prompter::Answer StderrPrompter::ask(Icon icon, const QString& title, const QString& text, int,
                                     std::optional<Answer>)
{
    const bool refused = m_answer == Answer::No || m_answer == Answer::Cancel;
    message(icon, title, refused ? text + m_otherwise : text);
    return m_answer;
}

std::optional<QString> StderrPrompter::chooseSaveFile(const QString&, const QString&,
                                                      const QString&)
{
    if (m_saveTarget.isEmpty())
        return std::nullopt;
    return m_saveTarget;
}

// The prompt is printed so that a refused open says why; the answer is the
// password given with --password.
std::optional<QString> StderrPrompter::inputSecret(const QString& title, const QString& prompt)
{
    message(Icon::None, title, prompt);
    return m_password;
}

// As in the dialog, the old password is only taken when one is set.
std::optional<PasswordEntry> StderrPrompter::askPasswords(const QString&, const QString&,
                                                          bool oldEnabled)
{
    std::optional<PasswordEntry> entry = m_entry;
    if (entry && !oldEnabled)
        entry->oldPassword.clear();
    return entry;
}

// The input is given once: a second box (the new code is taken too) is cancelled.
std::optional<QString> StderrPrompter::input(const QString& title, const QString& prompt,
                                             const QString&)
{
    message(Icon::None, title, prompt);
    return std::exchange(m_input, std::nullopt);
}
