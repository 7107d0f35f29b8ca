#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class BatchEditDialog;
class GuiPrompter;
class ImportDialog;
class ProjectView;
class RecordEntryDialog;
class SetupDialogs;
class QWidget;

// The frame's windows that serve whichever project view is active, made once
// when first needed: the entry dialog, the batch-edit dialog and the import
// dialog, beside the setup dialogs' category management window. The entry
// dialog keeps the user on one row, so the batch-edit dialog and the
// management window, which change many rows, close it before they open.
class ModelessWindows : public QObject
{
    Q_OBJECT
public:
    using ActiveView = std::function<ProjectView*()>;

    ModelessWindows(SetupDialogs& setup, GuiPrompter& prompter, QWidget* frame,
                    ActiveView activeView);

    RecordEntryDialog& entry();
    RecordEntryDialog* existingEntry() const; // nullptr until first used
    BatchEditDialog& batchEdit();
    ImportDialog& import();

    // "增加记录" / "编辑记录".
    void showEntry(ProjectView& view, bool editCurrent);
    // The batch-edit dialog and the management window close the entry dialog
    // and each other first; nothing opens when the entry dialog's row is
    // refused (what was typed stays for the user).
    void showBatchEdit(ProjectView& view);
    void showCategoryManager(ProjectView& view);
    // "从excel导入(X)...", modal: the number of rows it added, -1 when the
    // dialog was closed without importing.
    int importInto(ProjectView& view);
    // A project view became active.
    void follow(ProjectView* view);
    // The view's project closes: the entry dialog stores its row and lets go.
    void release(ProjectView& view);

private:
    // False when the entry dialog stayed open.
    bool closeEntry();

    SetupDialogs& m_setup;
    GuiPrompter& m_prompter;
    QWidget* m_frame;
    ActiveView m_activeView;
    QPointer<RecordEntryDialog> m_entry;
    QPointer<BatchEditDialog> m_batchEdit;
    QPointer<ImportDialog> m_import;
};
