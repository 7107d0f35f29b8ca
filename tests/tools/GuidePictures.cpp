// Takes the pictures of the user guide: walks the main road (new project,
// import, calculate, summary, distribution list, save) in the real windows and
// saves each window as a PNG. Run under Xvfb:
//   guide_pictures BOOK.xls OUTDIR
// BOOK.xls: names in column A, sizes in B, quantities in C, locations in D.
#include "core/calc/QuantityEvaluation.h"
#include "core/storage/ExeFolder.h"
#include "core/storage/Workspace.h"
#include "gui/common/ActionIds.h"
#include "gui/common/AppIcon.h"
#include "gui/common/MessageBoxPrompter.h"
#include "gui/common/QtTranslations.h"
#include "gui/excel/ImportDialog.h"
#include "gui/main/FrameMenus.h"
#include "gui/main/MainWindow.h"
#include "gui/main/ModelessWindows.h"
#include "gui/project/ProjectMenus.h"
#include "gui/project/ProjectWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

// Folder that receives the PNGs: set once from the second argument before the first picture, and
// read by save() for each file name.
QString g_outFolder;

// Pending events are handled first so the widget paints its latest state. The grab is then written
// as OUTDIR/name.png, and the path goes to stdout, or to stderr on failure, without stopping the
// run.
void save(QWidget* widget, const QString& name)
{
    QApplication::processEvents();
    const QString path = QDir(g_outFolder).filePath(name + QStringLiteral(".png"));
    if (!widget->grab().save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// Real dialogs and boxes, except that questions are answered Yes, messages are
// only printed, and the save dialog is photographed before it takes its name.
class GuidePrompter : public MessageBoxPrompter
{
public:
    // Full path the save dialog is pointed at before it is accepted; main puts it in the scratch
    // folder, so the saved project goes away with it.
    QString saveAs;

    void message(Icon, const QString& title, const QString& text) override
    {
        std::printf("[%s] %s\n", qPrintable(title), qPrintable(text));
    }
    // Every question is answered Yes, so confirmations raised during the scripted run never wait
    // for a click.
    Answer ask(Icon, const QString& title, const QString& text, int, std::optional<Answer>) override
    {
        std::printf("? [%s] %s -> yes\n", qPrintable(title), qPrintable(text));
        return Answer::Yes;
    }
    std::optional<QString> chooseSaveFile(const QString& title, const QString& filter,
                                          const QString& suggestedName) override
    {
        // The timer is armed before the base call opens its dialog. 500 ms later it looks for a
        // modal QFileDialog, and if none is up it does nothing.
        QTimer::singleShot(500, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // The visible name is typed only for the photograph; selectFile below then replaces
            // the choice with saveAs.
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                ->setText(QStringLiteral("办公楼风管.Vlt"));
            save(dialog, QStringLiteral("save"));
            dialog->selectFile(saveAs);
            // Accepting ends the dialog, so the base call below can return the chosen path.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        return MessageBoxPrompter::chooseSaveFile(title, filter, suggestedName);
    }
    // Progress is never shown, so no progress window can cover a grab.
    std::unique_ptr<Progress> createProgress() override
    {
        return std::make_unique<SilentProgress>();
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veltrano"));
    QApplication::setOrganizationName(QStringLiteral("Korvalis"));
    QtTranslations::installChinese(app);
    QApplication::setWindowIcon(AppIcon::icon());
    // Exactly two arguments are required, the workbook and the output folder; anything else exits
    // with 2.
    if (argc != 3) {
        std::fprintf(stderr, "usage: guide_pictures BOOK.xls OUTDIR\n");
        return 2;
    }
    const QString book = QString::fromLocal8Bit(argv[1]);
    g_outFolder = QString::fromLocal8Bit(argv[2]);
    // The work folder, settings file and saved project all live here and are removed at exit.
    QTemporaryDir scratch;

    GuidePrompter prompter;
    prompter.saveAs = scratch.filePath(QStringLiteral("办公楼风管.Vlt"));
    Workspace workspace(exeFolder(), scratch.filePath(QStringLiteral("tvtmp")), prompter);
    if (!workspace.prepareWorkFolder())
        return 1;
    installQuantityEvaluator(workspace);
    MainWindow window(workspace, prompter);
    // Settings are read from and written to the scratch folder, so each run starts from the same
    // empty settings.
    window.setSettingsFile(scratch.filePath(QStringLiteral("settings.ini")));
    prompter.setParentWidget(&window);
    window.resize(1100, 720);
    window.show();
    window.activateWindow();
    // With no files to open, a project window has to be active afterwards; without one there is
    // nothing to photograph and the run exits 1.
    window.startUp({});
    ProjectWindow* project = window.activeProjectWindow();
    if (!project)
        return 1;
    window.mdiArea()->currentSubWindow()->showMaximized();
    save(&window, QStringLiteral("frame"));

    // 从excel导入: the book read, columns A-D given their roles.
    ImportDialog& import = window.modelessWindows().import();
    import.setTarget(project);
    if (!import.readWorkbook(book))
        return 1;
    // Only columns 0 to 2 get a role here, each taking entry column+1 of its list (column 0 gets
    // entry 1, column 2 gets entry 3); column 3 keeps whatever the dialog chose.
    for (int column = 0; column < 3; ++column)
        import.roleList(column)->setCurrentIndex(column + 1);
    import.show();
    save(&import, QStringLiteral("import"));
    import.runImport();
    import.close();
    // Events left pending after the dialog closes are handled before the project window refreshes
    // from the imported rows.
    QApplication::processEvents();
    project->refreshAfterDialog();
    save(&window, QStringLiteral("imported"));

    project->calculate();
    save(&window, QStringLiteral("calculated"));

    // 分类查看 and 操作导航 beside the grid.
    window.menus().action(ActionId::CategoryTree)->trigger();
    window.menus().action(ActionId::Guide)->trigger();
    save(&window, QStringLiteral("guide"));
    // Triggering both toggles again, in reverse order, hides the two panels, so the later pictures
    // show the grid without them.
    window.menus().action(ActionId::Guide)->trigger();
    window.menus().action(ActionId::CategoryTree)->trigger();

    project->summarize(true);
    save(&window, QStringLiteral("summary"));

    // This action is taken from the project window's own menus, not from the frame's menus used
    // above.
    project->menus().action(ActionId::DistributionByLocation)->trigger();
    save(&window, QStringLiteral("distribution"));

    // If the save asks for a name, GuidePrompter's timer photographs the dialog and accepts
    // saveAs. The events are then handled so the window shows its saved state.
    window.menus().action(ActionId::Save)->trigger();
    QApplication::processEvents();
    save(&window, QStringLiteral("saved"));
    // No event loop is ever entered: the program ends as soon as the last picture is written.
    return 0;
}
