/*
 * Ties a Project to an undo History: for as long as the Document lives, the project reads its
 * clean state from that history. History changes, busy changes and duct-category changes all emit
 * stateChanged.
 */
#include "core/editing/Document.h"

#include "core/storage/Project.h"

Document::Document(Project& project, QObject* parent) : QObject(parent), m_project(project)
{
    m_project.setCleanState(&m_history);
    connect(&m_history, &History::changed, this, &Document::stateChanged);
}

Document::~Document()
{
    // Detaches the history so the project keeps no pointer to it once it is destroyed.
    m_project.setCleanState(nullptr);
}

void Document::record(std::unique_ptr<EditCommand> step)
{
    if (step)
        m_history.push(std::move(step));
}

void Document::setBusy(bool busy)
{
    // The signal is emitted only on a real change.
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit stateChanged();
}

void Document::setDuctCategory(int category)
{
    if (m_ductCategory == category)
        return;
    m_ductCategory = category;
    emit stateChanged();
}
