/*
 * Implements ProjectView's two concrete helpers on top of the abstract document() and
 * runRowCommand().
 */
#include "gui/project/ProjectView.h"

#include "core/calc/LiveResults.h"
#include "core/storage/Document.h"

Project* ProjectView::project() const
{
    Document* open = document();
    return open ? &open->project() : nullptr;
}

void ProjectView::recalculateAll()
{
    runRowCommand([this] {
        if (Document* open = document())
            RecalculateAllRows(*open);
    });
}
