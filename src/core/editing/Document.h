#pragma once

#include "core/editing/History.h"

#include <QObject>
#include <memory>

class Project;

// What a project is while it is open for editing: the project, its undo
// history, whether a long pass runs on it and the duct category chosen for
// it. Dialogs and commands take it instead of reaching into windows.
class Document : public QObject
{
    Q_OBJECT
public:
    explicit Document(Project& project, QObject* parent = nullptr);
    ~Document() override;

    Project& project() const { return m_project; }
    History& history() { return m_history; }

    // Pushes a done step; a step that changed nothing is dropped.
    void record(std::unique_ptr<EditCommand> step);

    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    int ductCategory() const { return m_ductCategory; } // 0 空调风管, 1 防排烟风管
    void setDuctCategory(int category);

signals:
    // The history, the busy flag or the category changed.
    void stateChanged();

private:
    Project& m_project;
    History m_history;
    bool m_busy = false;
    int m_ductCategory = 0;
};
