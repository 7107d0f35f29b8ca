#pragma once

#include "core/storage/PasswordPrompts.h"
#include "gui/common/GuiPrompter.h"

#include <QPointer>
#include <QWidget>

// Answers the interaction seam with message boxes and file dialogs, each over
// the window that asked (see boxParent), the frame given here standing in.
class MessageBoxPrompter : public GuiPrompter, public PasswordPrompts
{
public:
    explicit MessageBoxPrompter(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParentWidget(QWidget* parent) { m_parent = parent; }

    void message(Icon icon, const QString& title, const QString& text) override;
    Answer ask(Icon icon, const QString& title, const QString& text, int buttons,
               std::optional<Answer> defaultAnswer = std::nullopt) override;
    std::optional<QString> chooseSaveFile(const QString& title, const QString& filter,
                                          const QString& suggestedName) override;
    std::optional<QString> inputSecret(const QString& title, const QString& prompt) override;
    std::optional<PasswordEntry> askPasswords(const QString& caption, const QString& note,
                                              bool oldEnabled) override;
    std::optional<QString> input(const QString& title, const QString& prompt,
                                 const QString& text) override;
    std::optional<QList<int>> chooseItems(const QString& title, const QString& text,
                                          const QList<Choice>& choices) override;
    QStringList chooseOpenFiles(const QString& title, const QString& filter) override;
    std::unique_ptr<Progress> createProgress() override;

    // "描述|模式|描述|模式" as the dialogs of the program give it, in Qt's form.
    static QStringList nameFilters(const QString& filter);
    // The program title stands in for an empty one.
    static QString boxTitle(const QString& title);

private:
    QPointer<QWidget> m_parent;
};
