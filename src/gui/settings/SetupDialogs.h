#pragma once

#include "core/storage/CategoryLibrary.h"
#include "gui/common/AppSwitches.h"

#include <QObject>
#include <memory>

class CategoryManager;
class GuiPrompter;
class LibraryDialog;
class OptionsDialog;
class ParameterDialog;
class ProjectView;
class QWidget;

// The frame's program-wide dialogs of the setup commands, made once when
// first needed: options (Ctrl+M), the parameter dialog and its sub-dialogs,
// the template library manager (Ctrl+L) and the category management window,
// with the user's template library and the application switches.
class SetupDialogs : public QObject
{
    Q_OBJECT
public:
    SetupDialogs(const QString& exeFolder, GuiPrompter& prompter, QWidget* frame);
    ~SetupDialogs() override;

    AppSwitches& switches() { return m_switches; }
    CategoryLibrary& library() { return m_library; }
    OptionsDialog& options();
    ParameterDialog& parameters();
    LibraryDialog& libraryDialog();
    CategoryManager& categoryManager();
    bool hasCategoryManager() const { return m_manager != nullptr; }

public slots:
    // "选项(&O)..." on the active project view.
    void showOptions(ProjectView* view);
    // "类别模板库管理(&L)...".
    void showLibrary();
    // The duct-category radio group or "参数设置(&B)...": the category of the chosen item.
    void showParameters(ProjectView* view);
    // "标识代号(&T)..." of the detail grid's context menu.
    void showCategoryManager(ProjectView* view);
    // A project view became active.
    void follow(ProjectView* view);

private:
    GuiPrompter& m_prompter;
    QWidget* m_frame;
    AppSwitches m_switches;
    CategoryLibrary m_library;
    OptionsDialog* m_options = nullptr;
    ParameterDialog* m_parameters = nullptr;
    LibraryDialog* m_libraryDialog = nullptr;
    CategoryManager* m_manager = nullptr;
};
