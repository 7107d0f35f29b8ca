// Shows a project window with the batch edit dialog, the find dialog or the
// filter panel open, for looking at them (screenshots under Xvfb):
//   show_batch_edit [--find | --filter | --category]
#include "core/calc/QuantityEvaluation.h"
#include "core/storage/ExeFolder.h"
#include "core/storage/Project.h"
#include "core/storage/Workspace.h"
#include "gui/common/ActionIds.h"
#include "gui/common/AppIcon.h"
#include "gui/common/MessageBoxPrompter.h"
#include "gui/common/QtTranslations.h"
#include "gui/main/MainWindow.h"
#include "gui/main/ModelessWindows.h"
#include "gui/project/BatchActions.h"
#include "gui/project/BatchEditDialog.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/FilterPanel.h"
#include "gui/project/FindDialog.h"
#include "gui/project/ProjectMenus.h"
#include "gui/project/ProjectWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veltrano"));
    QtTranslations::installChinese(app);
    QApplication::setWindowIcon(AppIcon::icon());
    // The work folder and settings file live in this temporary folder, so each run starts from
    // empty settings and leaves nothing behind.
    QTemporaryDir scratch;
    MessageBoxPrompter prompter;
    Workspace workspace(exeFolder(), scratch.filePath(QStringLiteral("tvtmp")), prompter);
    if (!workspace.prepareWorkFolder())
        return 1;
    installQuantityEvaluator(workspace);
    MainWindow window(workspace, prompter);
    window.setSettingsFile(scratch.filePath(QStringLiteral("settings.ini")));
    prompter.setParentWidget(&window);
    window.resize(1100, 720);
    window.move(20, 20);
    window.show();
    window.activateWindow();
    window.startUp({});
    // The project window left active by startUp receives the demo rows; without one the run exits
    // 1.
    ProjectWindow* project = window.activeProjectWindow();
    if (!project)
        return 1;
    window.mdiArea()->currentSubWindow()->showMaximized();
    // Rows go straight into the detail table: append opens a row, setValue fills a field by its
    // column name, and post stores the row.
    Table& detail = project->project()->detail();
    const QStringList names = {QStringLiteral("空调风管"), QStringLiteral("静压箱"),
                               QStringLiteral("排烟风管"), QStringLiteral("送风管"),
                               QStringLiteral("新风管"),   QStringLiteral("回风管")};
    for (int i = 0; i < names.size(); ++i) {
        detail.append();
        detail.setValue(QStringLiteral("Mc"), names[i]);
        // Size grows by 100 per row, from 500*320 in row 0 to 1000*320 in row 5; the expression
        // runs from (5+6)*1 to (5+6)*6.
        detail.setValue(QStringLiteral("Gg"), QStringLiteral("%1*320").arg(500 + 100 * i));
        detail.setValue(QStringLiteral("Slmx"), QStringLiteral("(5+6)*%1").arg(i + 1));
        // Rows 0 to 2 share one location and rows 3 to 5 the other. The system alternates on i %
        // 2: rows 0, 2 and 4 get one, rows 1 and 3 the other, and row 5 none.
        detail.setValue(QStringLiteral("Wz"),
                        i < 3 ? QStringLiteral("一层") : QStringLiteral("二层"));
        // the last row has no system
        if (i + 1 < names.size())
            detail.setValue(QStringLiteral("Xt"),
                            i % 2 ? QStringLiteral("回风系统") : QStringLiteral("送风系统"));
        // Only row 1 carries a note.
        detail.setValue(QStringLiteral("Bz"), i == 1 ? QStringLiteral("甲方供货") : QString());
        detail.post();
    }
    // The window reloads after the direct table edits, and its pick lists are then rebuilt from
    // the new rows.
    project->refreshAfterDialog();
    project->rebuildPickLists();
    DetailGrid* grid = project->detailGrid();
    // Rows 0, 2 and 3 are selected as whole rows, so the dialogs start with a three-row selection;
    // updateMenus then brings the menus in line with it.
    for (int row : {0, 2, 3})
        grid->selectionModel()->select(grid->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window.updateMenus();

    // Flags are checked in the order category, filter, find, and only the first match counts; with
    // none, the batch edit dialog opens.
    const bool find = app.arguments().contains(QStringLiteral("--find"));
    if (app.arguments().contains(QStringLiteral("--category"))) {
        // "选定类别..." on the second row; the dialog is modal, so it opens from the loop
        grid->setCurrentIndex(grid->model()->index(1, 1));
        // Queued with delay 0 and the project window as context, so it runs once app.exec has
        // started, and is dropped if that window is destroyed first.
        QTimer::singleShot(0, project, [project] {
            project->menus().action(ActionId::ChooseCategory)->trigger();
        });
    } else if (app.arguments().contains(QStringLiteral("--filter"))) {
        project->menus().action(ActionId::Filter)->trigger();
        FilterPanel* panel = project->filterPanel();
        // The second entry of the first list and the first entry of the second list are checked,
        // so the panel is shown with a filter in use.
        panel->list(0)->item(1)->setCheckState(Qt::Checked);
        panel->list(1)->item(0)->setCheckState(Qt::Checked);
    } else if (find) {
        project->menus().action(ActionId::Find)->trigger();
        FindDialog* dialog = project->batchActions().findDialog();
        dialog->findEdit()->setText(QStringLiteral("风管"));
        dialog->replaceEdit()->setText(QStringLiteral("管道"));
        dialog->move(620, 300);
    } else {
        project->menus().action(ActionId::BatchEdit)->trigger();
        BatchEditDialog& dialog = window.modelessWindows().batchEdit();
        // The condition is switched on and filled, two targets are offered with the first one
        // typed in, and updateTitle refreshes the title from these fields.
        dialog.conditionCheck()->setChecked(true);
        dialog.conditionBox()->setEditText(QStringLiteral("风管"));
        dialog.targetBox()->addItem(QStringLiteral("管道"));
        dialog.targetBox()->addItem(QStringLiteral("镀锌风管"));
        dialog.targetBox()->setEditText(QStringLiteral("管道"));
        dialog.updateTitle();
        // Moved to a fixed spot, so repeated screenshots line up.
        dialog.move(620, 300);
    }
    return app.exec();
}
