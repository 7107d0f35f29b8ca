/*
 * Owns the setup dialogs and creates each on first use, parented to the frame and deleted in the
 * destructor. The library dialog is built on the shared parameter dialog, and the category manager
 * on both, so asking for one first creates those it needs. Each show method does nothing without a
 * view that has a project. showParameters wraps the modal parameter dialog in one document edit
 * and undoes it when the dialog is not accepted.
 */
#include "gui/settings/SetupDialogs.h"

#include "core/calc/CategoryMatching.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"
#include "gui/categories/CategoryManager.h"
#include "gui/categories/LibraryDialog.h"
#include "gui/categories/ParameterDialog.h"
#include "gui/common/GuiPrompter.h"
#include "gui/project/ProjectView.h"
#include "gui/settings/OptionsDialog.h"

#include <QDir>

SetupDialogs::SetupDialogs(const QString& exeFolder, GuiPrompter& prompter, QWidget* frame)
    : QObject(frame), m_prompter(prompter), m_frame(frame),
      m_library(QDir(exeFolder).filePath(CategoryLibrary::fileName()),
                CategoryLibrary::defaultUserPath())
{
}

SetupDialogs::~SetupDialogs()
{
    delete m_manager;
    delete m_libraryDialog;
    delete m_parameters;
    delete m_options;
}

OptionsDialog& SetupDialogs::options()
{
    if (!m_options)
        m_options = new OptionsDialog(m_frame);
    return *m_options;
}

ParameterDialog& SetupDialogs::parameters()
{
    if (!m_parameters)
        m_parameters = new ParameterDialog(m_prompter, m_frame);
    return *m_parameters;
}

LibraryDialog& SetupDialogs::libraryDialog()
{
    if (!m_libraryDialog)
        m_libraryDialog = new LibraryDialog(m_library, parameters(), m_prompter, m_frame);
    return *m_libraryDialog;
}

CategoryManager& SetupDialogs::categoryManager()
{
    if (!m_manager)
        m_manager = new CategoryManager(parameters(), libraryDialog(), m_prompter, m_frame);
    return *m_manager;
}

void SetupDialogs::showOptions(ProjectView* view)
{
    if (view && view->project())
        options().execFor(*view, m_switches);
}

void SetupDialogs::showLibrary()
{
    libraryDialog().execIn(LibraryDialog::Manage);
}

void SetupDialogs::showParameters(ProjectView* view)
{
    Project* project = view ? view->project() : nullptr;
    if (!project)
        return;
    view->showDetailPage();
    // Only the category made active by the document's duct category is checked for parameters.
    const QString code = ActiveCategoryCode(view->document()->ductCategory());
    if (!FindCategory(project->categories(), code)) {
        m_prompter.plain(QStringLiteral("当前工程量没有参数设置!"));
        return;
    }
    project->markModified();
    view->document()->setSummaryAllowed(false);
    Document& document = *view->document();
    ParameterDialog& dialog = parameters();
    dialog.bind(project->categories(), project->matchItems(), !project->container().isProtected,
                &document);
    // What the dialog changes is one step, which 取消 takes back.
    const int before = document.history().index();
    int result = QDialog::Rejected;
    {
        Document::Edit scope(document, QStringLiteral("修改参数设置"));
        result = dialog.exec();
    }
    if (result != QDialog::Accepted && document.history().index() > before)
        document.undo();
    // Recalculation runs whether or not the dialog was accepted.
    view->recalculateAll();
}

void SetupDialogs::showCategoryManager(ProjectView* view)
{
    if (view && view->project())
        categoryManager().showFor(view);
}

void SetupDialogs::follow(ProjectView* view)
{
    // Only an existing, visible manager follows the view; none is created for this.
    if (m_manager && m_manager->isVisible() && view)
        m_manager->follow(view);
}
