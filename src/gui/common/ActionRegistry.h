#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QSet>
#include <QString>

class ActionStates;
class QAction;
class QMenu;
class QWidget;

// The named commands of one window. A hidden command is left out of its menu
// but stays on the window, so that its shortcut still acts while it and its
// menus are enabled.
class ActionRegistry
{
public:
    ActionRegistry(QWidget* owner, Qt::ShortcutContext context);

    // A menu (top level when parent is nullptr; the caller places it).
    QMenu* addMenu(QMenu* parent, const QString& name, const QString& text, bool shown = true);
    QAction* add(QMenu* menu, const QString& name, const QString& text,
                 const QKeySequence& shortcut = QKeySequence(), bool shown = true);
    void addSeparator(QMenu* menu);

    QAction* action(const QString& name) const { return m_actions.value(name); }
    QMenu* menu(const QString& name) const { return m_menus.value(name); }
    bool isShown(const QString& name) const { return !m_hidden.contains(name); }
    QStringList names() const { return m_order; }

    // Enables every command by the rules; commands the rules do not name are
    // enabled, and everything inside a disabled menu is disabled.
    void apply(const ActionStates& states);

private:
    void registerAction(const QString& name, QAction* action, bool shown);
    void disableInside(QMenu* menu);

    QWidget* m_owner;
    Qt::ShortcutContext m_context;
    QHash<QString, QAction*> m_actions;
    QHash<QString, QMenu*> m_menus;
    QSet<QString> m_hidden;
    QStringList m_order;
};
