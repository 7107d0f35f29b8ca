#pragma once

#include <QObject>

class QLocalServer;

// One running program per desktop session of a user. A later start in the
// same session hands its first argument to the running one over a local
// socket and waits until it has been handled; other sessions run their own.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString& serverName = defaultServerName(),
                            QObject* parent = nullptr);

    // The socket name for the frame's window class "Pylox.exe", of this user
    // and this desktop session.
    static QString defaultServerName();
    // Tells this session from the user's others: its runtime folder and display.
    static QString sessionKey();
    // What a later start hands over for its first argument: the path made
    // absolute, since the running program's working folder may be another.
    static QString handOverText(const QString& argument);

    // True when a running instance took the text.
    bool handOver(const QString& text, int timeoutMs = 30000) const;
    // Starts answering later starts; false when that is impossible.
    bool listen();

signals:
    void received(const QString& text);

private:
    void serveConnection();

    QString m_name;
    QLocalServer* m_server = nullptr;
};
