#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the enabling of commands depends on.
struct ActionInputs
{
    bool hasWindow = false;        // a project window is active
    bool open = false;             // its detail table is open
    bool rows = false;             // the detail view has rows
    bool isProtected = false;      // the document is protected
    bool clipboardHasRows = false; // the row clipboard holds rows
    bool clipboardHasText = false; // the system clipboard holds text, say from a spreadsheet
    bool summaryOpen = false;
    bool distributionOpen = false;
    bool canUndo = false; // the project's history has a step to undo
    bool canRedo = false;
    bool busy = false;          // a long pass runs on the project
    bool summaryAllowed = true; // no option change since the last pass switched 汇总 off
};

// The rule table of UpdateMenus: for a command's name, whether it is enabled.
// Commands the table does not name keep their own state (nullopt).
class ActionStates
{
public:
    explicit ActionStates(const ActionInputs& inputs) : m_in(inputs) {}
    std::optional<bool> enabled(const QString& name) const;
    // The commands the table names.
    static QStringList names();
    const ActionInputs& inputs() const { return m_in; }

private:
    ActionInputs m_in;
};
