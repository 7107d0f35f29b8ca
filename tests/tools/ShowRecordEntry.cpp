// Shows the record entry dialog over a project window with a few typed rows,
// for looking at it (screenshots under Xvfb):  show_record_entry
#include "core/calc/QuantityEvaluation.h"
#include "core/storage/Workspace.h"
#include "gui/common/ActionIds.h"
#include "gui/common/MessageBoxPrompter.h"
#include "gui/common/QtTranslations.h"
#include "gui/entry/RecordEntryDialog.h"
#include "gui/main/MainWindow.h"
#include "gui/main/ModelessWindows.h"
#include "gui/project/ProjectMenus.h"
#include "gui/project/ProjectWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QtTranslations::installChinese(app);
    // The work folder and settings file live in this temporary folder, so each run starts from
    // empty settings.
    QTemporaryDir work;
    MessageBoxPrompter prompter;
    Workspace workspace(QFileInfo(app.arguments()[0]).absolutePath(), work.path(), prompter);
    if (!workspace.prepareWorkFolder())
        return 1;
    installQuantityEvaluator(workspace);
    MainWindow window(workspace, prompter);
    prompter.setParentWidget(&window);
    window.setSettingsFile(work.filePath(QStringLiteral("settings.ini")));
    window.resize(1200, 800);
    window.show();
    // A new project gives the dialog an empty grid behind it.
    window.newProject();
    ProjectWindow* project = window.activeProjectWindow();
    project->window()->showMaximized();
    // Triggering AddRecords opens the entry dialog, which existingEntry then returns.
    project->menus().action(ActionId::AddRecords)->trigger();
    RecordEntryDialog* dialog = window.modelessWindows().existingEntry();
    // Returns a field's line edit whether the field is a plain QLineEdit or an editable combo box,
    // so the rows below are typed the same way for both.
    auto text = [dialog](EntryField f) {
        QWidget* w = dialog->fieldWidget(f);
        if (auto* combo = qobject_cast<QComboBox*>(w))
            return combo->lineEdit();
        return qobject_cast<QLineEdit*>(w);
    };
    // Three rows of size, expression, location and system, all entered under one name.
    const char* rows[][4] = {{"1000*630", "(5+6)*8", "一层", "送风系统"},
                             {"800*400", "12.5", "一层", "送风系统"},
                             {"630*320", "3*4", "二层", "回风系统"}};
    for (const auto& row : rows) {
        text(EntryField::Name)->setText(QStringLiteral("空调风管"));
        text(EntryField::Size)->setText(QString::fromUtf8(row[0]));
        text(EntryField::Expression)->setText(QString::fromUtf8(row[1]));
        text(EntryField::Location)->setText(QString::fromUtf8(row[2]));
        text(EntryField::System)->setText(QString::fromUtf8(row[3]));
        // addRow takes what the fields hold at that moment, so each pass refills them before
        // adding.
        dialog->addRow();
    }
    // A fourth size is typed but not added, so the dialog shows a row in progress with focus in
    // that field.
    text(EntryField::Size)->setText(QStringLiteral("500*250"));
    // The dialog is centred horizontally on the main window, with the point one third of the way
    // down the dialog at the window's vertical centre.
    dialog->move(window.geometry().center() - QPoint(dialog->width() / 2, dialog->height() / 3));
    dialog->fieldWidget(EntryField::Size)->setFocus();
    return app.exec();
}
