/*
 * Keeps one window's actions and menus under their names. addMenu and add create and register
 * them, and apply sets each action's enabled state from ActionStates, then disables whatever lies
 * inside a disabled menu.
 */
#include "gui/common/ActionRegistry.h"

#include "gui/common/ActionStates.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

ActionRegistry::ActionRegistry(QWidget* owner, Qt::ShortcutContext context)
    : m_owner(owner), m_context(context)
{
}

void ActionRegistry::registerAction(const QString& name, QAction* action, bool shown)
{
    action->setObjectName(name);
    m_actions.insert(name, action);
    // Registering a name twice appends it twice to m_order, while the hash keeps only the last
    // action.
    m_order.append(name);
    if (!shown)
        m_hidden.insert(name);
}

QMenu* ActionRegistry::addMenu(QMenu* parent, const QString& name, const QString& text, bool shown)
{
    auto* menu = new QMenu(text, parent ? static_cast<QWidget*>(parent) : m_owner);
    menu->setObjectName(name);
    m_menus.insert(name, menu);
    registerAction(name, menu->menuAction(), shown);
    // A hidden menu is registered but not placed; a top-level menu is placed by the caller.
    if (parent && shown)
        parent->addAction(menu->menuAction());
    return menu;
}

QAction* ActionRegistry::add(QMenu* menu, const QString& name, const QString& text,
                             const QKeySequence& shortcut, bool shown)
{
    auto* action = new QAction(text, m_owner);
    registerAction(name, action, shown);
    // Only actions that have a shortcut are added to the owner widget, which lets the shortcut act
    // under m_context even when the action is in no menu.
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(m_context);
        m_owner->addAction(action);
    }
    if (menu && shown)
        menu->addAction(action);
    return action;
}

void ActionRegistry::addSeparator(QMenu* menu)
{
    menu->addSeparator();
}

void ActionRegistry::apply(const ActionStates& states)
{
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        it.value()->setEnabled(states.enabled(it.key()).value_or(true));
    // This runs after all the actions' own states are set, so a disabled menu's contents stay
    // disabled whatever their own rules say.
    for (QMenu* menu : std::as_const(m_menus)) {
        if (!menu->menuAction()->isEnabled())
            disableInside(menu);
    }
}

void ActionRegistry::disableInside(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        action->setEnabled(false);
        if (action->menu())
            disableInside(action->menu());
    }
}
