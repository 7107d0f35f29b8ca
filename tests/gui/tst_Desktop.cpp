// The program as the desktop sees it: Qt's standard texts in Chinese, no
// mnemonic marker shown as a literal "&", the icon on every window, the .Vlt
// file type, and the help commands handing the guide to the desktop.
#include "GuiFixture.h"
#include "gui/common/ActionIds.h"
#include "gui/common/AppIcon.h"
#include "gui/common/MessageBoxPrompter.h"
#include "gui/common/QtTranslations.h"
#include "gui/common/UrlOpener.h"
#include "gui/excel/ImportDialog.h"
#include "gui/main/AboutDialog.h"
#include "gui/main/FrameMenus.h"
#include "gui/main/MainWindow.h"
#include "gui/project/ProjectWindow.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeDatabase>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {

// Texts of every label and window title below `root` that would show an "&"
// as it is: a label shows its mnemonic only when it has a buddy.
QStringList literalAmpersands(QWidget* root)
{
    // Findings are collected rather than failing on the first one. A QCOMPARE against an empty
    // list then prints every offending text at once.
    QStringList found;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    // findChildren does not return the object itself, so root is put first in the list. That way
    // its own window title, such as a dialog's caption, is checked too.
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        // Every widget's title is checked, not only top-level ones. A child such as an MDI
        // subwindow shows its title in its own frame.
        if (widget->windowTitle().contains(u'&'))
            found.append(QStringLiteral("title: ") + widget->windowTitle());
        auto* label = qobject_cast<QLabel*>(widget);
        // Labels with a buddy are skipped because there "&x" becomes an underlined mnemonic. Only
        // an explicit Qt::RichText format is skipped, so AutoText labels are still checked.
        if (label && !label->buddy() && label->textFormat() != Qt::RichText &&
            label->text().contains(u'&'))
            found.append(QStringLiteral("label: ") + label->text());
    }
    return found;
}

} // namespace

// QTest runs each private slot as a test in declaration order. initTestCase runs once before them
// all, and cleanup runs after each one.
class TestDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void standardButtonsAreChinese();
    void textBoxContextMenuIsChinese();
    void fileDialogIsChinese();
    void noLabelShowsAnAmpersand();
    void fileDialogsShowNoAmpersand();
    void iconOnFrameAndProjectWindows();
    void projectFilesAreRecognised_data();
    void projectFilesAreRecognised();
    void helpCommandsOpenTheShippedFiles();
    void f1OpensTheSectionOfTheActiveWindow();
    void missingHelpFilesAreReported();
    void noViewerNamesTheFile();

private:
    // Tests that need the main window call start() themselves; the others use no window at all.
    GuiFixture<> m_gui;
};

void TestDesktop::initTestCase()
{
    // Installs Qt's own Chinese translations once, before any test, so every standard text below
    // comes out in Chinese. If the qtbase_zh_CN file is not found, the whole run fails here, and
    // the message names the folder that was searched.
    QVERIFY2(QtTranslations::installChinese(*QCoreApplication::instance()),
             qPrintable(QStringLiteral("qtbase_zh_CN missing in ") + QtTranslations::folder()));
}

void TestDesktop::cleanup()
{
    // Runs after every test, including those that never call start(), so for the suite to pass,
    // finish() must also return true on a fixture that was never started.
    QVERIFY(m_gui.finish());
}

void TestDesktop::standardButtonsAreChinese()
{
    // Five standard buttons, so that the check covers each one's translated text and not only
    // Cancel.
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                         QDialogButtonBox::No | QDialogButtonBox::Close);
    // Cancel is compared exactly, which pins the translation. The loop below only rules out
    // English.
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    for (QAbstractButton* button : box.buttons()) {
        // Two Latin letters in a row mean an untranslated English word. A lone letter is allowed
        // so that a mnemonic such as "(&O)" still passes.
        QVERIFY2(!button->text().contains(QRegularExpression(QStringLiteral("[A-Za-z]{2}"))),
                 qPrintable(button->text()));
    }
}

void TestDesktop::textBoxContextMenuIsChinese()
{
    QLineEdit edit(QStringLiteral("1000*630"));
    // createStandardContextMenu hands the new menu to the caller, so the unique_ptr deletes it at
    // the end of the test.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            texts.append(action->text().section(u'\t', 0, 0)); // without the shortcut
    }
    // Requiring at least five entries keeps an empty or near-empty menu from passing the loop
    // below with nothing checked.
    QVERIFY(texts.size() >= 5);
    for (const QString& text : texts) {
        // "撤消(&U)", "复制(&C)", ...: Chinese with the mnemonic letter only.
        QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2}"))),
                 qPrintable(texts.join(u'|')));
    }
}

void TestDesktop::fileDialogIsChinese()
{
    QFileDialog dialog(nullptr, QStringLiteral("打开工程量表"), QDir::tempPath());
    // Only Qt's own dialog has the child widgets looked up below. A platform dialog would have no
    // "treeView" or "buttonBox" child, and the QVERIFYs would fail.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Detail mode is the view in which the tree view's column headers are shown.
    dialog.setViewMode(QFileDialog::Detail);
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    QVERIFY(view);
    // Column 0 of the file model's header is the name column. A Chinese title there shows that the
    // model's texts are translated, not only the buttons.
    QCOMPARE(view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("名称"));
    // The buttons of the dialog's own button box.
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QVERIFY(buttons);
    // The dialog's own Cancel button must carry the same translation as a standalone button box.
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
}

void TestDesktop::noLabelShowsAnAmpersand()
{
    QVERIFY(m_gui.start());
    MainWindow& window = *m_gui.window;
    // Opening a project window puts its labels and its subwindow title into the tree that is
    // checked next.
    window.newProject();
    QVERIFY(window.activeProjectWindow());
    // The main window holds the MDI area, so this single check also covers the project window
    // inside it.
    QCOMPARE(literalAmpersands(&window), QStringList());
    {
        // These dialogs are built but never shown; findChildren reaches their widgets anyway. They
        // are children of the window and live in this block, so they are destroyed before the
        // window is reset below and are not deleted a second time through their parent.
        AboutDialog about(&window);
        QCOMPARE(literalAmpersands(&about), QStringList());
        ImportDialog import(*m_gui.prompter, &window);
        QCOMPARE(literalAmpersands(&import), QStringList());
    }
    // The window is destroyed inside the test, so anything it reports while closing is already in
    // the message list checked next.
    m_gui.window.reset();
    QCOMPARE(m_gui.prompter->messages, QStringList());
}

// The program's own open and save dialogs, looked at while they are up.
void TestDesktop::fileDialogsShowNoAmpersand()
{
    // The test relies on this prompter's choosers opening a QFileDialog modally. The timer below
    // finds that dialog as the active modal widget.
    MessageBoxPrompter prompter;
    QStringList found;
    int seen = 0;
    // Arms a zero timer before each blocking call. The timer fires only once the dialog's own
    // event loop is running, so it sees the dialog while it is up. It must be armed again before
    // each call because singleShot fires once.
    auto inspectAndCancel = [&] {
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // If no Qt file dialog is up, nothing is counted. The check on seen at the end then
            // fails instead of passing silently.
            if (!dialog)
                return;
            ++seen;
            found += literalAmpersands(dialog);
            // Rejecting returns control to the chooser, which reports a cancel: std::nullopt from
            // the save chooser and an empty list from the open chooser.
            dialog->reject();
        });
    };
    inspectAndCancel();
    QCOMPARE(prompter.chooseSaveFile(QStringLiteral("另存为"),
                                     QStringLiteral("工程量表(*.Vlt)|*.Vlt"), QString()),
             std::nullopt);
    inspectAndCancel();
    QCOMPARE(prompter.chooseOpenFiles(QStringLiteral("打开工程量表"),
                                      QStringLiteral("工程量表(*.Vlt)|*.Vlt")),
             QStringList());
    // Two sightings prove that both the save dialog and the open dialog were actually inspected.
    QCOMPARE(seen, 2);
    QCOMPARE(found, QStringList());
}

void TestDesktop::iconOnFrameAndProjectWindows()
{
    const QIcon icon = AppIcon::icon();
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    // The icon must carry each of these square sizes itself; the failing size is printed.
    for (int size : {16, 32, 48, 256})
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    // A request for 48 must give a pixmap of exactly 48×48, one of the sizes listed above.
    QCOMPARE(icon.pixmap(48).size(), QSize(48, 48));

    QVERIFY(m_gui.start());
    MainWindow& window = *m_gui.window;
    window.newProject();
    // A second project means the loop below checks more than one subwindow.
    window.newProject();
    // QIcon has no equality operator, so the icons are compared by the image of their 32-pixel
    // rendering.
    const QImage expected = icon.pixmap(32).toImage();
    QCOMPARE(window.windowIcon().pixmap(32).toImage(), expected);
    for (QMdiSubWindow* sub : window.mdiArea()->subWindowList())
        QCOMPARE(sub->windowIcon().pixmap(32).toImage(), expected);
}

void TestDesktop::projectFilesAreRecognised_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("project");
    // Rows that carry these bytes at the very start of the content are expected to be recognised;
    // the other rows vary where the bytes sit and what the file is named.
    const QByteArray signature("TavrinPyloxZuvo.");
    // The same body follows in the signature rows, so between those rows only the leading bytes
    // and the name differ.
    const QByteArray body(200, '\x01');
    QTest::newRow("signature and extension") << "a.Vlt" << signature + body << true;
    // The content alone is enough: a name with a space and no extension still gives the project
    // type.
    QTest::newRow("signature, no extension") << "copy of a" << signature + body << true;
    // The extension alone is enough too, even with content that is all zero bytes.
    QTest::newRow("extension only") << "b.Vlt" << QByteArray(216, '\0') << true;
    // One leading space moves the signature off the start of the file. With no extension either,
    // the file is not a project.
    QTest::newRow("signature moved") << "c"
                                     << " " + signature + body << false;
    QTest::newRow("plain database") << "d" << QByteArray("SQLite format 3\0") + body << false;
}

// The package's MIME file, read by Qt's MIME database the way a file
// manager reads it after update-mime-database.
void TestDesktop::projectFilesAreRecognised()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, project);
    // A fresh temporary folder for each row, removed when dir goes out of scope, so the files of
    // different rows never meet.
    QTemporaryDir dir;
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closed before the lookup, so the written bytes are on disk when the database reads the
    // content.
    file.close();
    // mimeTypeForFile with its default mode weighs both the file name and the content.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file.fileName());
    // Compared as a bool, so any type other than the project type passes for a row that expects no
    // project.
    QCOMPARE(type.name() == QStringLiteral("application/x-veltrano-project"), project);
    if (project)
        QCOMPARE(type.iconName(), QStringLiteral("veltrano"));
}

void TestDesktop::helpCommandsOpenTheShippedFiles()
{
    QList<QUrl> opened;
    // The function installed here records each URL and reports success, so the test can read which
    // files each command asked to open.
    UrlOpener::replace([&opened](const QUrl& url) {
        opened.append(url);
        return true;
    });
    QVERIFY(m_gui.start());
    MainWindow& window = *m_gui.window;
    QVERIFY(window.menus().isShown(ActionId::Help));
    QVERIFY(window.menus().isShown(ActionId::Readme));
    window.menus().action(ActionId::Help)->trigger();
    window.menus().action(ActionId::Readme)->trigger();
    // The recorder is replaced before any check because a failing QCOMPARE returns at once, and
    // the recorder holds a reference to this local list.
    UrlOpener::replace({});
    QCOMPARE(m_gui.prompter->messages, QStringList());
    // Help is triggered first and Readme second, so the list is expected in that order.
    QCOMPARE(opened.size(), 2);
    const QString guide = MainWindow::guidePath(binaryFolder());
    QCOMPARE(opened[0], QUrl::fromLocalFile(guide));
    QCOMPARE(opened[1], QUrl::fromLocalFile(binaryFolder() + QStringLiteral("/请先阅读.txt")));
    // The guide's sections that F1 leads to are there.
    QFile html(guide);
    QVERIFY(html.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(html.readAll());
    // These are the anchors that F1 opens in the next test, so both must exist in the shipped
    // guide; a missing one is named in the failure.
    for (const char* section : {"frame", "project"})
        QVERIFY2(text.contains(QStringLiteral("id=\"%1\"").arg(QLatin1String(section))), section);
}

void TestDesktop::f1OpensTheSectionOfTheActiveWindow()
{
    QList<QUrl> opened;
    UrlOpener::replace([&opened](const QUrl& url) {
        opened.append(url);
        return true;
    });
    QVERIFY(m_gui.start(QSize(900, 600)));
    MainWindow& window = *m_gui.window;
    // F1 with no project open is expected to open the guide at #frame.
    QTest::keyClick(&window, Qt::Key_F1);
    window.newProject();
    QVERIFY(window.activeProjectWindow());
    // F1 pressed in an active project window is expected to open #project.
    QTest::keyClick(window.activeProjectWindow(), Qt::Key_F1);
    window.mdiArea()->closeAllSubWindows();
    // Processing events lets the closed subwindows go away before the next key press. Without it,
    // F1 might still find a project window.
    QApplication::processEvents();
    QTest::keyClick(&window, Qt::Key_F1);
    // The window is reset before the opener is restored, so nothing it does while closing can call
    // the recorder after it is gone.
    m_gui.window.reset();
    UrlOpener::replace({});
    QStringList sections;
    for (const QUrl& url : opened)
        sections.append(url.fragment());
    QCOMPARE(sections, QStringList({QStringLiteral("frame"), QStringLiteral("project"),
                                    QStringLiteral("frame")}));
    // Only the first URL's file is checked after dropping the fragment. The expected list above
    // already pins the sections.
    QCOMPARE(opened.first().adjusted(QUrl::RemoveFragment),
             QUrl::fromLocalFile(MainWindow::guidePath(binaryFolder())));
}

void TestDesktop::missingHelpFilesAreReported()
{
    int opened = 0;
    // Counts every attempt to open. The comma expression increments the count and then returns
    // true.
    UrlOpener::replace([&opened](const QUrl&) { return ++opened, true; });
    // A program folder without the help files.
    QVERIFY(m_gui.startWorkspace());
    m_gui.workspace = std::make_unique<Workspace>(
        m_gui.folder->path(), m_gui.folder->file(QStringLiteral("tvtmp")), *m_gui.prompter);
    QVERIFY(m_gui.workspace->prepareWorkFolder());
    QVERIFY(m_gui.showFrame());
    MainWindow& window = *m_gui.window;
    window.menus().action(ActionId::Help)->trigger();
    window.menus().action(ActionId::Readme)->trigger();
    // F1's command looks for the same guide as Help, hence the same message appears a second time,
    // third in the list.
    window.showContextHelp();
    UrlOpener::replace({});
    // No call reached the opener: each missing file is reported before anything tries to open it.
    QCOMPARE(opened, 0);
    QCOMPARE(m_gui.prompter->messages,
             QStringList({QStringLiteral("[帮助]没有找到帮助文件(help/index.html)!"),
                          QStringLiteral("[帮助]没有找到文件(请先阅读.txt)!"),
                          QStringLiteral("[帮助]没有找到帮助文件(help/index.html)!")}));
}

void TestDesktop::noViewerNamesTheFile()
{
    // An opener that always fails, as when no program on the desktop takes the file.
    UrlOpener::replace([](const QUrl&) { return false; });
    QVERIFY(m_gui.start());
    MainWindow& window = *m_gui.window;
    window.showContextHelp();
    window.showReadme();
    UrlOpener::replace({});
    const QString prefix = QStringLiteral("[帮助]没有找到打开此文件的程序，请直接打开：");
    // Each message gives the full path so the user can open the file by hand. The context-help
    // path carries no section fragment.
    QCOMPARE(m_gui.prompter->messages,
             QStringList({prefix + MainWindow::guidePath(binaryFolder()),
                          prefix + binaryFolder() + QStringLiteral("/请先阅读.txt")}));
}

// Qt's MIME database finds our package file through the data folders, as the
// desktop's own tools do once it is installed.
int main(int argc, char** argv)
{
    // A data folder of its own that lasts for the whole run, since QTemporaryDir removes it when
    // main returns.
    QTemporaryDir data;
    // Qt's MIME database reads package XML files from the mime/packages folder under each data
    // folder.
    QDir().mkpath(data.filePath(QStringLiteral("mime/packages")));
    QFile::copy(QStringLiteral(VELTRANO_DATA_DIR "/veltrano-mime.xml"),
                data.filePath(QStringLiteral("mime/packages/veltrano.xml")));
    const QByteArray system = qgetenv("XDG_DATA_DIRS");
    // The test folder goes first in the list. When the variable was unset, the usual default
    // "/usr/local/share:/usr/share" is kept after it, so the system's own types stay visible.
    qputenv("XDG_DATA_DIRS",
            data.path().toLocal8Bit() + ':' +
                (system.isEmpty() ? QByteArray("/usr/local/share:/usr/share") : system));
    // The variable is changed before the application exists and before any MIME lookup is made.
    QApplication app(argc, argv);
    TestDesktop test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_Desktop.moc"
