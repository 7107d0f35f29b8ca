/*
 * Owns the setup windows that all project windows share: the options, the parameters, the template
 * library and the category manager. Each window is created on first use with the frame as its
 * parent, and the frame's commands are routed to it. The library dialog is built over the same
 * parameter dialog that showParameters uses. The category library is opened from a file beside the
 * executable together with a default user path.
 */
#include "gui/dialogs/SetupDialogs.h"

#include "core/calc/CategoryMatching.h"
#include "core/storage/Project.h"
#include "gui/common/GuiPrompter.h"
#include "gui/dialogs/CategoryManager.h"
#include "gui/dialogs/LibraryDialog.h"
#include "gui/dialogs/OptionsDialog.h"
#include "gui/dialogs/ParameterDialog.h"
#include "gui/project/ProjectWindow.h"
#include "gui/summary/CalculationCommand.h"

#include <QDir>

// The frame is also the QObject parent, so this object goes when the frame is destroyed.
SetupDialogs::SetupDialogs(const QString& exeFolder, GuiPrompter& prompter, QWidget* frame)
    : QObject(frame), m_prompter(prompter), m_frame(frame),
      m_library(QDir(exeFolder).filePath(CategoryLibrary::fileName()),
                CategoryLibrary::defaultUserPath())
{
}

SetupDialogs::~SetupDialogs()
{
    // Windows that were never created are null, so deleting them does nothing. The library dialog
    // holds the parameter dialog and is destroyed before it.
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
        m_manager = new CategoryManager(*this, m_prompter, m_frame);
    return *m_manager;
}

void SetupDialogs::showOptions(ProjectWindow* window)
{
    // Nothing opens for a window that has no project.
    if (window && window->project())
        options().execFor(*window, m_switches);
}

void SetupDialogs::showLibrary()
{
    libraryDialog().execIn(LibraryDialog::Manage);
}

void SetupDialogs::showParameters(ProjectWindow* window)
{
    Project* project = window ? window->project() : nullptr;
    if (!project)
        return;
    window->showDetailPage();
    // A negative duct category is clamped to 0. For example, -1 looks up the code of category 0.
    const QString code = ActiveCategoryCode(std::max(window->ductCategory(), 0));
    // Without a parameter set for that code, the user is told and the project is left untouched.
    if (!FindCategory(project->categories(), code)) {
        m_prompter.plain(QStringLiteral("当前工程量没有参数设置!"));
        return;
    }
    // The project is marked modified and the summary disabled before the dialog runs, so both hold
    // even if the user cancels.
    project->markModified();
    window->calculation().disableSummary();
    ParameterDialog& dialog = parameters();
    // A protected project gets its parameters shown read-only.
    dialog.bind(project->categories(), project->matchItems(), !project->isProtected);
    dialog.exec();
}

void SetupDialogs::showCategoryManager(ProjectWindow* window)
{
    if (window && window->project())
        categoryManager().showFor(window);
}

void SetupDialogs::follow(ProjectWindow* window)
{
    // Only a manager that already exists and is visible switches windows; a hidden one is pointed
    // at a window by the next showFor.
    if (m_manager && m_manager->isVisible() && window)
        m_manager->follow(window);
}
