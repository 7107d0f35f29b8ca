#include "cli/StderrPrompter.h"

namespace {

QString titled(const QString& title)
{
    return title.isEmpty() ? QStringLiteral("Veltrano") : title;
}

} // namespace

void StderrPrompter::message(Icon, const QString& title, const QString& text)
{
    m_err << '[' << titled(title) << "] " << text << '\n';
    m_err.flush();
}

Prompter::Answer StderrPrompter::ask(Icon icon, const QString& title, const QString& text, int)
{
    message(icon, title, text);
    return m_answer;
}

std::optional<QString> StderrPrompter::chooseSaveFile(const QString&, const QString&,
                                                      const QString&)
{
    if (m_saveTarget.isEmpty())
        return std::nullopt;
    return m_saveTarget;
}
