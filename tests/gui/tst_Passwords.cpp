// Document passwords in the frame: the 设置 › 文档密码设置 commands, the
// password dialog, and a protected document in its window, offscreen.
#include "GuiFixture.h"
#include "core/storage/PasswordPrompts.h"
#include "core/storage/Project.h"
#include "gui/common/ActionIds.h"
#include "gui/main/FrameMenus.h"
#include "gui/main/MainWindow.h"
#include "gui/passwords/PasswordDialog.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/ProjectWindow.h"
#include "gui/project/TableModel.h"
#include "support/TestFolder.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>

// Qt Test runs each private slot below as a test function, calling init before and cleanup after
// every one, so each test starts with the frame holding a single new project.
class TestPasswords : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void itemsShowUnderTheSetupMenu();
    void protectedDocumentOpensReadOnlyUntilCancelled();
    void dialogRefusesDifferentNewPasswords();

private:
    // Returns the frame's active project window. The tests use it to reach the open project, and
    // after closing it to check that no window is left, when it must be null.
    ProjectWindow* active() const { return m_gui.window->activeProjectWindow(); }

    // The fixture that owns the main window, the test folder and the prompter. Tests queue answers
    // on that prompter with passwordsNext, chooseNext and secretNext, and read back what it showed
    // through messages.
    GuiFixture<> m_gui;
};

void TestPasswords::init()
{
    // start must succeed before newProject. newProject has to leave a project window that active()
    // returns, or the tests below would dereference null.
    QVERIFY(m_gui.start());
    m_gui.window->newProject();
    QVERIFY(active());
}

void TestPasswords::cleanup()
{
    // finish is verified, so a teardown the fixture reports as failed fails the test that just
    // ran.
    QVERIFY(m_gui.finish());
}

void TestPasswords::itemsShowUnderTheSetupMenu()
{
    const FrameMenus& menus = m_gui.window->menus();
    // The password submenu must hang in the setup menu, and the setup menu must in turn be on the
    // menu bar itself.
    QMenu* setup = menus.menu(ActionId::SetupMenu);
    QVERIFY(m_gui.window->menuBar()->actions().contains(setup->menuAction()));
    QMenu* keys = menus.menu(ActionId::PasswordMenu);
    QVERIFY(setup->actions().contains(keys->menuAction()));
    // Captions are collected in menu order, so the comparison checks the three texts and also
    // their order.
    QStringList items;
    for (QAction* action : keys->actions())
        items.append(action->text());
    QCOMPARE(items, (QStringList{QStringLiteral("打开权限..."), QStringLiteral("文档保护..."),
                                 QStringLiteral("取消文档保护...")}));
    // For a new, unprotected project, open permission and protection are available, and cancelling
    // protection is not.
    QVERIFY(menus.action(ActionId::OpenPassword)->isEnabled());
    QVERIFY(menus.action(ActionId::ProtectPassword)->isEnabled());
    QVERIFY(!menus.action(ActionId::CancelProtection)->isEnabled());
}

void TestPasswords::protectedDocumentOpensReadOnlyUntilCancelled()
{
    const FrameMenus& menus = m_gui.window->menus();
    const QString file = m_gui.folder->file(QStringLiteral("楼.Vlt"));
    // Queues what the password dialog will return: no old password, the new and the repeated
    // password both "Pw", and the edited flag set. The trigger below consumes it.
    m_gui.prompter->passwordsNext(
        PasswordEntry{QString(), QStringLiteral("Pw"), QStringLiteral("Pw"), true});
    menus.action(ActionId::ProtectPassword)->trigger();
    // The message says protection only takes effect when the file is saved and opened again, so
    // the steps below save, close and reopen.
    QCOMPARE(m_gui.prompter->messages.last(),
             QStringLiteral("[密码修改]密码修改成功！保存修改后下次打开时生效。"));
    // Still editable until opened again.
    QVERIFY(menus.action(ActionId::Save)->isEnabled());
    // The project has no file yet, so Save asks for a path. This queues the answer, and the next
    // check confirms the project now points at that file.
    m_gui.prompter->chooseNext(file);
    menus.action(ActionId::Save)->trigger();
    QCOMPARE(active()->project()->container().sourcePath, file);
    m_gui.window->closeActiveProject();
    // Closing may complete later, so QTRY_VERIFY polls until no active project window remains.
    QTRY_VERIFY(!active());

    m_gui.window->openFile(file);
    QVERIFY(active());
    QCOMPARE(active()->windowTitle(), QStringLiteral("楼.Vlt（保护）"));
    QVERIFY(!menus.action(ActionId::Save)->isEnabled());
    QVERIFY(!menus.action(ActionId::OpenPassword)->isEnabled());
    QVERIFY(!menus.action(ActionId::ProtectPassword)->isEnabled());
    QVERIFY(menus.action(ActionId::CancelProtection)->isEnabled());
    QVERIFY(active()->detailGrid()->tableModel()->isReadOnly());

    // Queues "Pw" as the secret that cancelling protection asks for. It matches the stored
    // password, so protection lifts: the title loses its suffix, Save and editing return, and the
    // project is marked modified.
    m_gui.prompter->secretNext(QStringLiteral("Pw"));
    menus.action(ActionId::CancelProtection)->trigger();
    QCOMPARE(active()->windowTitle(), QStringLiteral("楼.Vlt"));
    QVERIFY(menus.action(ActionId::Save)->isEnabled());
    QVERIFY(!active()->detailGrid()->tableModel()->isReadOnly());
    QVERIFY(active()->project()->isModified());
}

void TestPasswords::dialogRefusesDifferentNewPasswords()
{
    ScriptedGuiPrompter boxes;
    // The dialog is built directly around a local prompter, so the messages it shows can be
    // compared alone.
    PasswordDialog dialog(boxes);
    // The last argument false disables the old-password edit, as the check below shows. Passing
    // true later enables it.
    dialog.prepare(QStringLiteral("打开权限密码设置"),
                   QStringLiteral("打开权限密码设置，密码区分大小写。"), false);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("打开权限密码设置"));
    auto* old = dialog.findChild<QLineEdit*>(QStringLiteral("edold"));
    auto* fresh = dialog.findChild<QLineEdit*>(QStringLiteral("ednew"));
    auto* repeat = dialog.findChild<QLineEdit*>(QStringLiteral("edrepeat"));
    QVERIFY(!old->isEnabled());
    QCOMPARE(fresh->echoMode(), QLineEdit::Password);
    QTest::keyClicks(fresh, QStringLiteral("abc"));
    QTest::keyClicks(repeat, QStringLiteral("abd"));
    // New and repeated passwords differ, so OK leaves the dialog open and shows exactly one
    // message.
    dialog.findChild<QPushButton*>(QStringLiteral("btnok"))->click();
    QVERIFY(dialog.isVisible());
    QCOMPARE(boxes.messages, QStringList{QStringLiteral("两次输入的新密码不一致，请重新输入！")});
    repeat->clear();
    QTest::keyClicks(repeat, QStringLiteral("abc"));
    dialog.findChild<QPushButton*>(QStringLiteral("btnok"))->click();
    // Once the repeat is corrected, OK accepts the dialog, and entry() carries the new password
    // with edited set.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const PasswordEntry entry = dialog.entry();
    QCOMPARE(entry.newPassword, QStringLiteral("abc"));
    QVERIFY(entry.edited);
    // 取消 always closes.
    dialog.prepare(QStringLiteral("x"), QStringLiteral("y"), true);
    dialog.show();
    QVERIFY(old->isEnabled());
    QTest::keyClicks(fresh, QStringLiteral("1"));
    dialog.findChild<QPushButton*>(QStringLiteral("btncancel"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // The local prompter must report finished once the dialog has been cancelled.
    QVERIFY(boxes.finished());
}

QTEST_MAIN(TestPasswords)
#include "tst_Passwords.moc"
