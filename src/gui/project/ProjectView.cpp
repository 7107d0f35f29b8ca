#include "gui/project/ProjectView.h"

#include "core/storage/Document.h"

Project* ProjectView::project() const
{
    Document* open = document();
    return open ? &open->project() : nullptr;
}
