#pragma once

#include <functional>

class ActionRegistry;
class Prompter;
class Document;
class QObject;

// 设置 › 文档密码设置: 打开权限..., 文档保护... and 取消文档保护... on the
// active project document; `changed` runs after each (UpdateMenus).
namespace PasswordActions {

void connectTo(const ActionRegistry& menus, QObject* frame, Prompter& prompter,
               std::function<Document*()> activeDocument, std::function<void()> changed);

} // namespace PasswordActions
