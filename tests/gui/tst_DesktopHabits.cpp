// What a desktop program is expected to do: remember the user's arrangement
// across runs, take dropped files, close with the keyboard, keep its
// mnemonics apart, fit a small screen and say what a command did.

#include "GuiFixture.h"
#include "core/editing/RecordEntry.h"
#include "core/excel/XlsxWriter.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"
#include "core/storage/ProjectFile.h"
#include "core/storage/Workspace.h"
#include "gui/categories/CategoryManager.h"
#include "gui/categories/LibraryDialog.h"
#include "gui/categories/ParameterDialog.h"
#include "gui/common/ActionIds.h"
#include "gui/common/AppSettings.h"
#include "gui/common/MessageBoxPrompter.h"
#include "gui/entry/CategoryChoiceDialog.h"
#include "gui/entry/RecordEntryDialog.h"
#include "gui/excel/ImportDialog.h"
#include "gui/main/AboutDialog.h"
#include "gui/main/FileAssociation.h"
#include "gui/main/FrameMenus.h"
#include "gui/main/GuidePanel.h"
#include "gui/main/ModelessWindows.h"
#include "gui/passwords/PasswordDialog.h"
#include "gui/print/PrintSettingsDialog.h"
#include "gui/project/BatchEditDialog.h"
#include "gui/project/CategoryView.h"
#include "gui/project/FilterPanel.h"
#include "gui/project/SortDialog.h"
#include "gui/project/TableModel.h"
#include "gui/settings/OptionsDialog.h"
#include "gui/settings/SetupDialogs.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QUrl>

namespace {

// The letter after a single '&' in a caption, or nothing.
QChar mnemonicOf(const QString& text)
{
    // Stopping at i + 1 < size means a trailing '&' has no letter to read and is ignored: "A&"
    // gives nothing.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        // "&&" is an escaped ampersand and shows as a single '&', so both characters are skipped:
        // "R&&D" has no mnemonic.
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        // Upper-cased because Alt+a and Alt+A are the same key. Only the first mnemonic in a
        // caption counts.
        return text[i + 1].toUpper();
    }
    // A null QChar means there is no mnemonic; callers test it with isNull.
    return {};
}

// Captions that share a letter: "A: 全显(&A) / 显示全部(&A)".
QStringList collisions(const QList<QString>& captions)
{
    // QMap keeps its keys sorted, so the report lists letters in order.
    QMap<QChar, QStringList> byLetter;
    for (const QString& caption : captions) {
        // A caption without a mnemonic cannot collide with anything and is left out.
        if (const QChar letter = mnemonicOf(caption); !letter.isNull())
            byLetter[letter].append(caption);
    }
    QStringList found;
    for (auto it = byLetter.cbegin(); it != byLetter.cend(); ++it) {
        // A letter used by only one caption is fine; only letters that two or more captions share
        // are reported.
        if (it.value().size() > 1)
            found.append(QString(it.key()) + QStringLiteral(": ") +
                         it.value().join(QStringLiteral(" / ")));
    }
    return found;
}

// Every caption the Alt key reaches in a window: its menu bar's menus and the
// buttons, boxes, buddied labels and tabs that are shown.
QStringList windowCaptions(QWidget* window)
{
    QStringList captions;
    // Only a main window has a menu bar whose titles Alt reaches; hidden menus are left out.
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        for (QAction* action : main->menuBar()->actions()) {
            if (action->isVisible())
                captions.append(action->text());
        }
    }
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // isVisibleTo keeps hidden widgets out even when the window itself is never shown, as with
        // the dialogs the tests build. The window() check drops widgets that live in another
        // top-level window, which Alt in this one does not reach.
        if (!widget->isVisibleTo(window) || widget->window() != window)
            continue;
        // Covers push buttons, check boxes, radio buttons and tool buttons alike.
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            captions.append(button->text());
        else if (auto* box = qobject_cast<QGroupBox*>(widget))
            captions.append(box->title());
        else if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
            captions.append(label->text());
        else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            // Every tab's text counts, because each tab's mnemonic works even while its page is
            // hidden.
            for (int i = 0; i < tabs->count(); ++i)
                captions.append(tabs->tabText(i));
        }
    }
    return captions;
}

// Collisions inside each menu, and inside its submenus, by the menu's title.
QStringList menuCollisions(QMenu* menu)
{
    QStringList captions;
    QStringList found;
    for (QAction* action : menu->actions()) {
        // Hidden actions and separators cannot be reached by a key, so they are skipped.
        if (!action->isVisible() || action->isSeparator())
            continue;
        // A submenu's own title is a caption in this menu; its items are checked through the
        // recursion as a menu of their own.
        captions.append(action->text());
        if (action->menu())
            found += menuCollisions(action->menu());
    }
    for (const QString& collision : collisions(captions))
        found.append(menu->title() + QStringLiteral(" › ") + collision);
    return found;
}

// Maps the focused widget to an object name that can be compared with
// entry.fieldWidget(...)->objectName().
QString fieldName(QWidget* widget)
{
    // An editable combo box's line edit stands for its box.
    if (qobject_cast<QLineEdit*>(widget) && qobject_cast<QComboBox*>(widget->parentWidget()))
        widget = widget->parentWidget();
    // With no focused widget, the name is empty, so the comparison fails instead of crashing.
    return widget ? widget->objectName() : QString();
}

} // namespace

// init starts the frame before each test and cleanup finishes it after each one, so every test
// begins with m_gui started.
class TestDesktopHabits : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_gui.start()); }
    void cleanup() { QVERIFY(m_gui.finish()); }

    void settingsComeBackInTheNextRun();
    void fileDialogsStartInTheirLastFolders();
    void recentFilesMenuKeepsOrderAndGreysMissingFiles();
    void droppedProjectOpensAndDroppedWorkbookImports();
    void closeCommandAsksAsUsual_data();
    void closeCommandAsksAsUsual();
    void noMnemonicCollidesInAnyWindow();
    void tabWalksEveryShownEntryFieldAndEnterFollowsStops();
    void dialogsFitASmallScreen();
    void calculationSaysHowManyRowsFoundNoMatch();
    void recoveredUntitledProjectKeepsItsName();
    void fileAssociationIsTheUsersOwn();
    void escapeClosesTheFilterPanel();
    void parameterDialogCancelTakesChangesBack();
    void categoryViewCountsAndFiltersRows();
    void guideMarksTheStepsOfTheActiveProject();

private:
    // Follows whichever project window is active, so it returns a different window after a project
    // is opened or another subwindow is chosen.
    ProjectWindow* window() const { return m_gui.window->activeProjectWindow(); }
    QString saveNewProject(const QString& name);
    QString writeWorkbook();

    GuiFixture<> m_gui;
};

QString TestDesktopHabits::saveNewProject(const QString& name)
{
    const QString path = m_gui.folder->file(name);
    // A project with one row, given field by field: Mc, Gg and Slmx.
    m_gui.newProject({{{"Mc", QStringLiteral("风管")},
                       {"Gg", QStringLiteral("1000*630")},
                       {"Slmx", QStringLiteral("10")}}});
    // The path is handed to the fixture's prompter before saveProjectAs, which asks the prompter
    // for a file name.
    m_gui.prompter->chooseNext(path);
    m_gui.window->saveProjectAs();
    return path;
}

QString TestDesktopHabits::writeWorkbook()
{
    const QString path = m_gui.folder->file(QStringLiteral("清单.xlsx"));
    XlsxWriter writer(path);
    // One sheet, at index 0, which every cell below is written to.
    writer.insertSheet(0, QStringLiteral("Sheet1"));
    const QStringList names = {QStringLiteral("风管"), QStringLiteral("弯头")};
    // Two rows, 0 and 1: the name in column 0, a size in column 1, and the number r + 2 in column
    // 2, giving 2 and 3.
    for (int r = 0; r < names.size(); ++r) {
        writer.setText(0, r, 0, names[r]);
        writer.setText(0, r, 1, QStringLiteral("500*400"));
        writer.setNumber(0, r, 2, r + 2);
    }
    // An empty path marks a failed save; the caller checks for it.
    return writer.save() ? path : QString();
}

// Two runs over one settings file: the frame's size, the last folders, the
// entry dialog's stops and the grid's columns of a project come back.
void TestDesktopHabits::settingsComeBackInTheNextRun()
{
    const QString project = saveNewProject(QStringLiteral("大厦.Vlt"));
    DetailGrid* grid = window()->detailGrid();
    auto* model = static_cast<TableModel*>(grid->model());
    // Columns are looked up by field name rather than fixed position.
    const int location = model->columnOfField(QStringLiteral("Wz"));
    const int expression = model->columnOfField(QStringLiteral("Slmx"));
    const int name = model->columnOfField(QStringLiteral("Mc"));
    // The location column starts hidden, so showing it is a real change that must come back later.
    QVERIFY(grid->isColumnHidden(location));
    grid->setColumnHidden(location, false);
    grid->setColumnHidden(expression, true);
    // An arbitrary width, read back after the project is reopened in the next run.
    grid->setColumnWidth(name, 222);
    // Arranging columns is no change to save or undo.
    QVERIFY(!window()->project()->isModified());
    m_gui.window->saveProject();

    RecordEntryDialog& entry = m_gui.window->modelessWindows().entry();
    QWidget* locationField = entry.fieldWidget(EntryField::Location);
    QVERIFY(!entry.entry().stops(EntryField::Location));
    // A double click on the field turns it into an entry stop; the check above shows it was not
    // one before.
    QTest::mouseDClick(locationField, Qt::LeftButton);
    QVERIFY(entry.entry().stops(EntryField::Location));
    AppSettings::rememberFolder(QStringLiteral("export"), m_gui.folder->path());
    // The size is read back after resizing rather than assumed, since the window system may adjust
    // it.
    m_gui.window->resize(900, 640);
    const QSize frameSize = m_gui.window->size();
    // The close must be accepted; the second run then checks what this run left behind.
    QVERIFY(m_gui.window->close());

    // The next run.
    m_gui.window.reset();
    m_gui.workspace = makeTestWorkspace(*m_gui.folder, *m_gui.prompter);
    QVERIFY(m_gui.workspace);
    m_gui.window = std::make_unique<MainWindow>(*m_gui.workspace, *m_gui.prompter);
    // readSettings loads what the first run stored and must succeed.
    QVERIFY(m_gui.window->readSettings());
    m_gui.window->show();
    QCOMPARE(m_gui.window->size(), frameSize);
    // The saved project is expected to be the only recent file.
    QCOMPARE(m_gui.workspace->recentFiles(), QStringList{project});
    QCOMPARE(AppSettings::lastFolder(QStringLiteral("export")), m_gui.folder->path());
    QVERIFY(m_gui.window->modelessWindows().entry().entry().stops(EntryField::Location));
    // The size field is a stop without being touched in this test, and it is still one after the
    // reload.
    QVERIFY(m_gui.window->modelessWindows().entry().entry().stops(EntryField::Size));

    // Reopening the project brings back its column arrangement: location shown, expression hidden
    // and the name column 222 pixels wide.
    m_gui.window->openFile(project);
    grid = window()->detailGrid();
    QVERIFY(!grid->isColumnHidden(location));
    QVERIFY(grid->isColumnHidden(expression));
    QCOMPARE(grid->columnWidth(name), 222);
    // A project of its own keeps the usual columns.
    m_gui.newProject();
    QVERIFY(window()->detailGrid()->isColumnHidden(location));
    QVERIFY(!window()->detailGrid()->isColumnHidden(expression));
}

// The real file dialogs: each kind starts where the user last chose a file of it.
void TestDesktopHabits::fileDialogsStartInTheirLastFolders()
{
    QDir(m_gui.folder->path()).mkpath(QStringLiteral("projects"));
    const QString projects = m_gui.folder->file(QStringLiteral("projects"));
    const QString file = projects + QStringLiteral("/a.Vlt");
    // Copies the workspace template, so there is a real .Vlt file to choose.
    QVERIFY(QFile::copy(m_gui.workspace->templatePath(), file));
    // This prompter opens real file dialogs, parented to the frame.
    MessageBoxPrompter prompter(m_gui.window.get());
    QString startedIn;
    // Answers the next file dialog: notes its folder, then chooses `choose` or cancels.
    auto answer = [&startedIn](const QString& choose) {
        // choose is captured by value because the timer's lambda runs after answer has returned;
        // startedIn lives in the test and is captured by reference.
        QTimer::singleShot(0, [&startedIn, choose] {
            QFileDialog* dialog = nullptr;
            // Polls up to 300 times, 10 ms apart, about 3 s in all, because the dialog may not yet
            // be the active modal widget when the timer fires.
            for (int i = 0; i < 300 && !dialog; ++i) {
                dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!dialog)
                    QTest::qWait(10);
            }
            // Inside the lambda, a failing QVERIFY records the failure and leaves only the lambda.
            // startedIn then stays unset, and the later comparison also fails.
            QVERIFY(dialog);
            // Canonical paths on both sides, so links in the temporary path do not make the same
            // folder look different.
            startedIn = QFileInfo(dialog->directory().absolutePath()).canonicalFilePath();
            if (choose.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(choose);
            static_cast<QDialog*>(dialog)->accept();
        });
    };
    const QString filter = QStringLiteral("工程量表(*.Vlt)|*.Vlt");
    answer(file);
    QCOMPARE(prompter.chooseOpenFiles(QStringLiteral("打开工程量表"), filter), QStringList{file});
    // Choosing a file records its folder as the last folder for "open".
    QCOMPARE(AppSettings::lastFolder(QStringLiteral("open")), projects);

    answer(QString());
    // This time the dialog is cancelled; only the folder it started in matters.
    prompter.chooseOpenFiles(QStringLiteral("打开工程量表"), filter);
    QCOMPARE(startedIn, QFileInfo(projects).canonicalFilePath());
    // Saving has a folder of its own, not yet chosen.
    QVERIFY(AppSettings::lastFolder(QStringLiteral("save")).isEmpty());
    const QString saved = m_gui.folder->file(QStringLiteral("b.Vlt"));
    answer(saved);
    // "b" is offered as the default file name, and the chooser returns the chosen path.
    QCOMPARE(prompter.chooseSaveFile(Workspace::saveDialogTitle(), filter, QStringLiteral("b")),
             std::optional<QString>(saved));
    QCOMPARE(AppSettings::lastFolder(QStringLiteral("save")), m_gui.folder->path());
    // Saving did not move the open folder, so each kind of dialog keeps a folder of its own.
    QCOMPARE(AppSettings::lastFolder(QStringLiteral("open")), projects);
}

void TestDesktopHabits::recentFilesMenuKeepsOrderAndGreysMissingFiles()
{
    QStringList files;
    // Twelve files, more than the menu shows. Every one except p1 is created, so p1 is missing
    // from the disk.
    for (int i = 0; i < 12; ++i) {
        files.append(m_gui.folder->file(QStringLiteral("p%1.Vlt").arg(i)));
        if (i != 1)
            QVERIFY(QFile::copy(m_gui.workspace->templatePath(), files.last()));
    }
    {
        // Writes the list into settings under NearOpenFile/0 to NearOpenFile/11, as a previous run
        // would. The block ends before readSettings reads them.
        const auto settings = AppSettings::open();
        for (int i = 0; i < files.size(); ++i)
            settings->setValue(QStringLiteral("NearOpenFile/%1").arg(i), files[i]);
    }
    m_gui.window->readSettings();
    QMenu* menu = m_gui.window->menus().recentMenu();
    // The menu is filled when it is about to show, so the signal is emitted by hand.
    emit menu->aboutToShow();
    QStringList shown;
    for (QAction* action : menu->actions()) {
        if (action->objectName().startsWith(QLatin1String("recentfile")))
            shown.append(action->text());
    }
    // Only the first ten of the twelve files are listed.
    QCOMPARE(shown.size(), 10);
    // Entries 1 to 9 get the digits as mnemonics.
    QCOMPARE(shown[0], QStringLiteral("&1 ") + files[0]);
    QCOMPARE(shown[8], QStringLiteral("&9 ") + files[8]);
    // The tenth entry has no '&', since no single key reaches it.
    QCOMPARE(shown[9], QStringLiteral("10 ") + files[9]);
    auto item = [menu](int i) {
        return menu->findChild<QAction*>(QStringLiteral("recentfile%1").arg(i));
    };
    QVERIFY(item(0)->isEnabled());
    QVERIFY(!item(1)->isEnabled()); // gone from the disk

    // Opening one puts it first; removing the missing ones drops the grey entry.
    item(2)->trigger();
    QCOMPARE(m_gui.workspace->recentFiles().first(), files[2]);
    menu->findChild<QAction*>(QStringLiteral("recentprune"))->trigger();
    QVERIFY(!m_gui.workspace->recentFiles().contains(files[1]));
    // Opening p2 moves it to the front: [p2, p0, p1, p3, …]. Removing missing files then drops p1,
    // which leaves p2, p0, p3 first.
    QCOMPARE(m_gui.workspace->recentFiles().mid(0, 3), (QStringList{files[2], files[0], files[3]}));
}

void TestDesktopHabits::droppedProjectOpensAndDroppedWorkbookImports()
{
    const QString project = m_gui.folder->file(QStringLiteral("拖入.Vlt"));
    QVERIFY(QFile::copy(m_gui.workspace->templatePath(), project));
    const QString book = writeWorkbook();
    QVERIFY(!book.isEmpty());
    // Plays a drag enter and then a drop, as a desktop drag would. It returns false when the
    // window refuses the enter, and in that case sends no drop.
    auto drop = [this](const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = m_gui.window->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers the event at once, so the accepted flag can be read straight after.
        QApplication::sendEvent(m_gui.window.get(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_gui.window.get(), &dropped);
        return true;
    };
    QVERIFY(drop(project));
    // Dropping a project opens it, and the window is titled with the file name.
    QCOMPARE(window()->windowTitle(), QStringLiteral("拖入.Vlt"));

    // The workbook is read into the import dialog; the user gives the roles.
    QString shownFile;
    // The checks right after the drop rely on this running during the drop, once the workbook has
    // brought up the import dialog.
    QTimer::singleShot(0, this, [this, &shownFile] {
        ImportDialog& dialog = m_gui.window->modelessWindows().import();
        shownFile = dialog.findChild<QLineEdit*>(QStringLiteral("edFilename"))->text();
        // The roles follow the workbook's columns: name in column 0, size in 1, quantity in 2.
        dialog.roleList(0)->setCurrentIndex(int(ColumnRole::Name));
        dialog.roleList(1)->setCurrentIndex(int(ColumnRole::Size));
        dialog.roleList(2)->setCurrentIndex(int(ColumnRole::Quantity));
        dialog.runImport();
    });
    QVERIFY(drop(book));
    // The dialog shows the path with the platform's native separators.
    QCOMPARE(shownFile, QDir::toNativeSeparators(book));
    QCOMPARE(m_gui.column(window(), "Mc"),
             (QStringList{QStringLiteral("风管"), QStringLiteral("弯头")}));
    // Both workbook rows arrive as records.
    QCOMPARE(m_gui.window->statusPanelText(0), QStringLiteral("导入完成：2 条记录"));

    // Other files are refused at the door.
    QVERIFY(!drop(m_gui.folder->file(QStringLiteral("notes.txt"))));
}

void TestDesktopHabits::closeCommandAsksAsUsual_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("Ctrl+W") << QKeySequence(QStringLiteral("Ctrl+W"));
    // Both usual close shortcuts must reach the same command, tested one per row.
    QTest::newRow("Ctrl+F4") << QKeySequence(QStringLiteral("Ctrl+F4"));
}

void TestDesktopHabits::closeCommandAsksAsUsual()
{
    QFETCH(QKeySequence, keys);
    QAction* close = m_gui.window->menus().action(ActionId::Close);
    // The close command sits in the File menu, with C as its mnemonic.
    QVERIFY(m_gui.window->menus().fileMenu()->actions().contains(close));
    QCOMPARE(close->text(), QStringLiteral("关闭(&C)"));
    ProjectWindow* project = m_gui.newProject();
    Document* document = project->document();
    // The rows are added as a named document edit, which leaves the project modified, as the next
    // check confirms.
    document->edit(QStringLiteral("增加"), [&] {
        m_gui.addRows(project->project()->detail(), {{{"Mc", QStringLiteral("风管")}}});
    });
    QVERIFY(project->project()->isModified());

    // 取消 keeps the window; 否 closes it without saving.
    m_gui.prompter->answerNext(Prompter::Answer::Cancel);
    QTest::keySequence(project->detailGrid(), keys);
    QCOMPARE(m_gui.prompter->shown.last().text, QStringLiteral("是否保存对 未命名 1 的修改？"));
    QCOMPARE(m_gui.window->projectWindows().size(), 1);
    m_gui.prompter->answerNext(Prompter::Answer::No);
    QTest::keySequence(project->detailGrid(), keys);
    // QTRY_COMPARE waits, because the subwindow may be gone only after events are processed.
    QTRY_COMPARE(m_gui.window->projectWindows().size(), 0);
}

// Alt+letter must reach one control: within each window with its menu bar,
// and within each menu.
void TestDesktopHabits::noMnemonicCollidesInAnyWindow()
{
    ProjectWindow* project = m_gui.newProject({{{"Mc", QStringLiteral("风管")}}});
    // The filter panel is shown so its controls count among the frame's captions; windowCaptions
    // skips hidden widgets.
    project->toggleFilterPanel();
    QStringList found = collisions(windowCaptions(m_gui.window.get()));
    for (QAction* action : m_gui.window->menuBar()->actions()) {
        if (action->menu())
            found += menuCollisions(action->menu());
    }
    // The project's context menu is not reached from the menu bar, so it is checked separately.
    found += menuCollisions(project->menus().contextMenu());

    SetupDialogs& setup = m_gui.window->setupDialogs();
    ModelessWindows& windows = m_gui.window->modelessWindows();
    SortDialog sort;
    PrintSettingsDialog print;
    PasswordDialog password(*m_gui.prompter);
    AboutDialog about;
    CategoryChoiceDialog choice{QString()};
    // The parameter dialog is bound to the project's tables before its captions are read.
    setup.parameters().bind(project->project()->categories(), project->project()->matchItems(),
                            true);
    const QList<QWidget*> dialogs = {&setup.options(),
                                     &setup.parameters(),
                                     &setup.libraryDialog(),
                                     &setup.categoryManager(),
                                     &windows.entry(),
                                     &windows.batchEdit(),
                                     &windows.import(),
                                     &sort,
                                     &print,
                                     &password,
                                     &about,
                                     &choice};
    // Each dialog is checked on its own and named by its title, since Alt reaches only the window
    // in front.
    for (QWidget* dialog : dialogs) {
        for (const QString& collision : collisions(windowCaptions(dialog)))
            found.append(dialog->windowTitle() + QStringLiteral(": ") + collision);
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

void TestDesktopHabits::tabWalksEveryShownEntryFieldAndEnterFollowsStops()
{
    ProjectWindow* project = m_gui.newProject({{{"Mc", QStringLiteral("风管")}}});
    // Ctrl+J on the grid is expected to open the entry dialog.
    QTest::keyClick(project->detailGrid(), Qt::Key_J, Qt::ControlModifier);
    RecordEntryDialog& entry = m_gui.window->modelessWindows().entry();
    QVERIFY(entry.isVisible());
    // QTRY_VERIFY waits because activation comes from the window system later.
    QTRY_VERIFY(entry.isActiveWindow());
    // Focus starts in the name field.
    QCOMPARE(fieldName(QApplication::focusWidget()),
             entry.fieldWidget(EntryField::Name)->objectName());
    auto* caption = entry.findChild<QLabel*>(QStringLiteral("lblMc"));
    QVERIFY(caption && caption->isVisibleTo(&entry));
    QCOMPARE(caption->text(), QStringLiteral("名称"));

    // Tab visits every shown field in this order, whether or not it is a stop, and ends on the add
    // button.
    const QList<EntryField> order = {EntryField::Size,     EntryField::Expression,
                                     EntryField::Location, EntryField::System,
                                     EntryField::Remark,   EntryField::Add};
    for (EntryField field : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(fieldName(QApplication::focusWidget()), entry.fieldWidget(field)->objectName());
    }
    // Enter from the size goes to the next stop, the expression; from there to 增加.
    entry.fieldWidget(EntryField::Size)->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("500*400"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(fieldName(QApplication::focusWidget()),
             entry.fieldWidget(EntryField::Expression)->objectName());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2"));
    // From the expression, Enter passes over the location, system and remark fields that Tab
    // visited above.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(fieldName(QApplication::focusWidget()),
             entry.fieldWidget(EntryField::Add)->objectName());
    entry.close();
}

// 1366×768 at 150 % leaves 910×512 logical pixels for a dialog.
void TestDesktopHabits::dialogsFitASmallScreen()
{
    ProjectWindow* project = m_gui.newProject({{{"Mc", QStringLiteral("风管")}}});
    SetupDialogs& setup = m_gui.window->setupDialogs();
    ModelessWindows& windows = m_gui.window->modelessWindows();
    setup.parameters().bind(project->project()->categories(), project->project()->matchItems(),
                            true);
    SortDialog sort;
    PrintSettingsDialog print;
    PasswordDialog password(*m_gui.prompter);
    AboutDialog about;
    const QList<QWidget*> dialogs = {&setup.options(),
                                     &setup.parameters(),
                                     &setup.libraryDialog(),
                                     &setup.categoryManager(),
                                     &windows.entry(),
                                     &windows.batchEdit(),
                                     &windows.import(),
                                     &sort,
                                     &print,
                                     &password,
                                     &about};
    // Integer arithmetic: 1366 * 2 / 3 = 910 and 768 * 2 / 3 = 512, that is, the screen divided by
    // 1.5.
    const QSize screen(1366 * 2 / 3, 768 * 2 / 3);
    QStringList tooLarge;
    for (QWidget* dialog : dialogs) {
        // Polishing first applies the style, so its metrics count in the size hints.
        dialog->ensurePolished();
        // need is the smallest size the dialog can shrink to: the larger of its layout's minimum
        // and any explicit minimum.
        const QSize need = dialog->minimumSizeHint().expandedTo(dialog->minimumSize());
        // wanted is the size it opens at, capped by its maximum.
        const QSize wanted = dialog->sizeHint().boundedTo(dialog->maximumSize());
        // Either size can fail the dialog. For example, a wanted size of 920×500 fails on width
        // alone.
        if (need.width() > screen.width() || need.height() > screen.height() ||
            wanted.width() > screen.width() || wanted.height() > screen.height())
            tooLarge.append(QStringLiteral("%1 %2×%3")
                                .arg(dialog->windowTitle())
                                .arg(wanted.width())
                                .arg(wanted.height()));
    }
    QVERIFY2(tooLarge.isEmpty(), qPrintable(tooLarge.join(QLatin1Char('\n'))));
}

void TestDesktopHabits::calculationSaysHowManyRowsFoundNoMatch()
{
    // Three rows; the second one's size, 99999, is expected to match nothing.
    ProjectWindow* project = m_gui.newProject(
        {{{"Mc", QStringLiteral("风管")}, {"Gg", QStringLiteral("1000*630")}, {"Slmx", "10"}},
         {{"Mc", QStringLiteral("风管")}, {"Gg", QStringLiteral("99999")}, {"Slmx", "1"}},
         {{"Mc", QStringLiteral("风管")}, {"Gg", QStringLiteral("500*400")}, {"Slmx", "3"}}});
    // Yes is queued for the question the unmatched row raises, so the calculation finishes.
    m_gui.prompter->answerNext(Prompter::Answer::Yes); // go on past the unmatched row
    QTest::keyClick(project->detailGrid(), Qt::Key_F9);
    // Three records were calculated, and one of them was unmatched.
    QCOMPARE(m_gui.window->statusPanelText(0), QStringLiteral("计算完成：3 条记录，1 条未匹配"));
    // The label's text carries the colour #ff0000, which marks the unmatched count.
    QVERIFY(m_gui.window->findChild<QLabel*>(QStringLiteral("statuspanel0"))
                ->text()
                .contains(QStringLiteral("#ff0000")));
    QVERIFY(m_gui.window->menus().fileMenu() != nullptr);
    QVERIFY(project->menus().action(ActionId::Calculate)->shortcut() == QKeySequence(Qt::Key_F9));

    // The grid's hint names the real command.
    QCOMPARE(project->detailGrid()->statusTip(), QStringLiteral("按 Ctrl+J 或双击表格输入工程量"));
    QCOMPARE(project->menus().action(ActionId::AddRecords)->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+J")));
}

void TestDesktopHabits::recoveredUntitledProjectKeepsItsName()
{
    // A new project's copy carries its title beside it.
    ProjectWindow* project = m_gui.newProject();
    // The title sits in a file beside the working copy: its path plus ".title", in UTF-8.
    QFile mark(project->project()->container().workingPath + QStringLiteral(".title"));
    QVERIFY(mark.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(mark.readAll()), QStringLiteral("未命名 1"));
    mark.close();

    // A copy placed in the work folder with its own title file is what the start-up is expected to
    // offer for recovery.
    const QString copy = m_gui.workspace->workFolder() + QStringLiteral("/7~new.tvp");
    QVERIFY(QFile::copy(m_gui.workspace->templatePath(), copy));
    // QFile::copy carries the template's permissions over, so owner read and write are set
    // explicitly.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(ProjectFile::restoreEngineHeader(copy));
    QFile title(copy + QStringLiteral(".title"));
    QVERIFY(title.open(QIODevice::WriteOnly));
    title.write(QStringLiteral("未命名 3").toUtf8());
    title.close();
    // Ticks the first entry of the recovery list, the only one the start-up is expected to offer.
    m_gui.prompter->tickNext(QList<int>{0}); // the recovery list: open it
    m_gui.window->startUp({});
    // The recovered project keeps its saved title with a recovery suffix, and it is modified so
    // that closing asks to save.
    QCOMPARE(window()->windowTitle(), QStringLiteral("未命名 3（安全恢复）"));
    QVERIFY(window()->project()->isModified());
    // The next untitled project does not take the recovered one's number.
    m_gui.newProject();
    // Numbering goes on from the recovered number 3 to 4.
    QCOMPARE(window()->windowTitle(), QStringLiteral("未命名 4"));
}

void TestDesktopHabits::fileAssociationIsTheUsersOwn()
{
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    // XDG_DATA_HOME points into the test folder, so the files the registration writes land there.
    qputenv("XDG_DATA_HOME", m_gui.folder->file(QStringLiteral("data")).toUtf8());
    QList<QStringList> commands;
    // The runner records each command instead of running it and reports success.
    const bool done = FileAssociation::registerForUser(
        QStringLiteral("/opt/my apps/veltrano"),
        [&commands](const QString& program, const QStringList& arguments) {
            commands.append(QStringList{program} + arguments);
            return true;
        });
    // Restored right after the call, before any check can return early. It is unset again if it
    // was empty before.
    qputenv("XDG_DATA_HOME", oldData);
    if (oldData.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    QVERIFY(done);
    const QString package =
        m_gui.folder->file(QStringLiteral("data/veltrano/veltrano-project.xml"));
    QFile entry(m_gui.folder->file(QStringLiteral("data/applications/veltrano.desktop")));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    // The path with a space is quoted in Exec, and %F passes the files being opened.
    QVERIFY(text.contains(QStringLiteral("Exec=\"/opt/my apps/veltrano\" %F\n")));
    QVERIFY(text.contains(QStringLiteral("MimeType=application/x-veltrano-project;")));
    // Two commands in order: install the MIME package for this user, then make veltrano.desktop
    // the default for the project type.
    QCOMPARE(commands, (QList<QStringList>{{QStringLiteral("xdg-mime"), QStringLiteral("install"),
                                            QStringLiteral("--mode"), QStringLiteral("user"),
                                            QStringLiteral("--novendor"), package},
                                           {QStringLiteral("xdg-mime"), QStringLiteral("default"),
                                            QStringLiteral("veltrano.desktop"),
                                            QStringLiteral("application/x-veltrano-project")}}));
    // The options dialog's check box names the .Vlt association.
    QCOMPARE(m_gui.window->setupDialogs()
                 .options()
                 .findChild<QAbstractButton*>(QStringLiteral("chkext"))
                 ->text(),
             QStringLiteral("启动时关联 .Vlt 工程文件"));
}

void TestDesktopHabits::escapeClosesTheFilterPanel()
{
    ProjectWindow* project = m_gui.newProject({{{"Mc", QStringLiteral("风管")}}});
    // Ctrl+Y on the grid is expected to open the filter panel.
    QTest::keyClick(project->detailGrid(), Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(project->filterPanel()->isVisible());
    QWidget* inside = project->filterPanel()->findChild<QAbstractButton*>();
    // Focus is put inside the panel, so Escape is handled there and not by the grid.
    inside->setFocus();
    QTest::keyClick(inside, Qt::Key_Escape);
    QVERIFY(!project->filterPanel()->isVisible());
    // Closing the panel hands the focus back to the grid.
    QVERIFY(project->detailGrid()->hasFocus());
}

void TestDesktopHabits::parameterDialogCancelTakesChangesBack()
{
    ProjectWindow* project = m_gui.newProject({{{"Mc", QStringLiteral("风管")}}});
    Table& categories = project->project()->categories();
    // The timer fires while showCategoryParameters runs the dialog. It changes a value in the
    // categories table, then presses the dialog's cancel button.
    QTimer::singleShot(0, this, [&] {
        ParameterDialog& dialog = m_gui.window->setupDialogs().parameters();
        // edit, setValue and post form one complete row change, as if the user had typed it.
        categories.edit();
        categories.setValue(QStringLiteral("Dependtip"), QStringLiteral("改过"));
        categories.post();
        dialog.findChild<QAbstractButton*>(QStringLiteral("btncancel"))->click();
    });
    project->showCategoryParameters();
    // Cancelling left no undo step named for a parameter change.
    QVERIFY(project->document()->history().undoText() != QStringLiteral("修改参数设置"));
    // The changed value is gone from the current row of the categories table.
    QVERIFY(categories
                .rowValue(categories.viewRow(categories.currentIndex()),
                          categories.fieldIndex(QStringLiteral("Dependtip")))
                .toString() != QStringLiteral("改过"));
}

void TestDesktopHabits::categoryViewCountsAndFiltersRows()
{
    // Four rows: three with code FG (two 风管 and one 弯头) and one 风阀 without a code.
    ProjectWindow* project =
        m_gui.newProject({{{"Mc", QStringLiteral("风管")}, {"Isjs", QStringLiteral("FG")}},
                          {{"Mc", QStringLiteral("弯头")}, {"Isjs", QStringLiteral("FG")}},
                          {{"Mc", QStringLiteral("风管")}, {"Isjs", QStringLiteral("FG")}},
                          {{"Mc", QStringLiteral("风阀")}}});
    QAction* tree = m_gui.window->menus().action(ActionId::CategoryTree);
    // The tree command is available and starts out unchecked.
    QVERIFY(tree->isEnabled());
    QVERIFY(!tree->isChecked());
    tree->trigger();
    CategoryView* view = project->categoryView();
    QVERIFY(view->isVisible());
    QStringList shown;
    // The iterator walks the tree depth first, so each parent comes before its children.
    for (QTreeWidgetItemIterator it(view); *it; ++it)
        shown.append((*it)->text(0));
    // The counts add up: 4 in all, 1 without a code (风阀), and 3 under FG, which are 弯头 1 and 风管 2.
    QCOMPARE(shown, (QStringList{QStringLiteral("全部记录（4）"), QStringLiteral("无代号（1）"),
                                 QStringLiteral("风阀（1）"), QStringLiteral("FG（3）"),
                                 QStringLiteral("弯头（1）"), QStringLiteral("风管（2）")}));

    auto click = [view](const QString& text) {
        const QList<QTreeWidgetItem*> found =
            view->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        // A failing QVERIFY here leaves only the lambda; the comparisons after the click then fail
        // too.
        QVERIFY(!found.isEmpty());
        // The signal is emitted directly, as a mouse click on the item would emit it.
        emit view->itemClicked(found.first(), 0);
    };
    click(QStringLiteral("风管（2）"));
    QCOMPARE(m_gui.column(project, "Mc"),
             (QStringList{QStringLiteral("风管"), QStringLiteral("风管")}));
    QCOMPARE(m_gui.window->statusPanelText(1), QStringLiteral("共有 2 条记录(筛选状态)"));
    click(QStringLiteral("FG（3）"));
    // Choosing FG shows all three rows with that code.
    QCOMPARE(project->rowCount(), 3);
    // The counts are of all rows, whatever the filter shows.
    QCOMPARE(view->topLevelItem(0)->text(0), QStringLiteral("全部记录（4）"));
    click(QStringLiteral("全部记录（4）"));
    // Choosing the top item lifts the filter, and status panel 1 says so.
    QCOMPARE(m_gui.window->statusPanelText(1), QStringLiteral("共有 4 条记录(全部记录)"));
    // Triggering the command a second time hides the view.
    tree->trigger();
    QVERIFY(!view->isVisible());
}

void TestDesktopHabits::guideMarksTheStepsOfTheActiveProject()
{
    ProjectWindow* project = m_gui.newProject(
        {{{"Mc", QStringLiteral("风管")}, {"Gg", QStringLiteral("1000*630")}, {"Slmx", "10"}}});
    QAction* nav = m_gui.window->menus().action(ActionId::Guide);
    QVERIFY(nav->isEnabled());
    nav->trigger();
    QVERIFY(m_gui.window->guideDock()->isVisible());
    GuidePanel* guide = m_gui.window->guidePanel();
    auto done = [guide] {
        QStringList marked;
        // Checks the six steps in their order and returns those marked done.
        for (const char* step : {"open", "input", "calc", "summary", "list", "output"}) {
            if (guide->isDone(QLatin1String(step)))
                marked.append(QLatin1String(step));
        }
        return marked;
    };
    // A project that already has a row counts as opened and as having input.
    QCOMPARE(done(), (QStringList{QStringLiteral("open"), QStringLiteral("input")}));

    // The step's button runs it: 计算 marks the third step.
    guide->button(QStringLiteral("calc"))->click();
    QCOMPARE(done(), (QStringList{QStringLiteral("open"), QStringLiteral("input"),
                                  QStringLiteral("calc")}));
    // The step's button also stays checked once its step is done.
    QVERIFY(guide->button(QStringLiteral("calc"))->isChecked());
    guide->button(QStringLiteral("summary"))->click();
    QVERIFY(guide->isDone(QStringLiteral("summary")));

    // Another project has its own marks; coming back shows this one's again.
    m_gui.newProject();
    // The new empty project has only "open" marked, and its calc button is disabled.
    QCOMPARE(done(), QStringList{QStringLiteral("open")});
    QVERIFY(!guide->button(QStringLiteral("calc"))->isEnabled());
    // Making the first subwindow active again brings back that project's marks, including
    // "summary".
    m_gui.window->mdiArea()->setActiveSubWindow(m_gui.window->mdiArea()->subWindowList().first());
    QVERIFY(guide->isDone(QStringLiteral("summary")));
    Q_UNUSED(project);
    // The same command hides the guide dock again.
    nav->trigger();
    QVERIFY(!m_gui.window->guideDock()->isVisible());
}

// QTEST_MAIN creates the application and runs the slots, with init and cleanup around each test.
QTEST_MAIN(TestDesktopHabits)
#include "tst_DesktopHabits.moc"
