#pragma once

#include <QString>
#include <stdexcept>

// An operation that cannot continue. The message is the user's text (Chinese),
// shown as it stands by the GUI's error box and printed by veltrano-cli.
class Failure : public std::runtime_error
{
public:
    explicit Failure(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};
