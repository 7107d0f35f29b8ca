#pragma once

#include <functional>

class ActionRegistry;
class Document;
class Project;
class QWidget;

// The frame's print commands of 工程 › 打印预览 and 打印设置(&P)... on the
// active project document; the distribution list's preview is its page's own.
namespace PrintActions {

void connectTo(const ActionRegistry& menus, QWidget* frame,
               std::function<Document*()> activeDocument,
               std::function<void()> previewDistribution);

// 打印设置: edits the project's print settings; they reach the file with the
// next save, and the project is not marked modified.
void editSettings(QWidget* parent, Project& project);

} // namespace PrintActions
