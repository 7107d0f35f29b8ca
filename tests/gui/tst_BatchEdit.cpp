// The batch edit dialog, the multiplier, clearing quota numbers, deletion
// marks and the grid's find dialog, driven through the project window's
// menus and context menu.
#include "ScriptedGuiPrompter.h"
#include "core/calc/QuantityEvaluation.h"
#include "core/storage/Project.h"
#include "core/storage/Workspace.h"
#include "gui/main/MainWindow.h"
#include "gui/project/BatchCommands.h"
#include "gui/project/BatchEditDialog.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/FindDialog.h"
#include "gui/project/ProjectMenus.h"
#include "gui/project/ProjectWindow.h"
#include "gui/project/TableModel.h"
#include "support/TestFolder.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>

class TestBatchEdit : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void entriesAreShownWhereUsersFindThem();
    void batchEditReplacesTheSelectionAndUndoes();
    void batchEditKeysFollowTheColumn();
    void multiplierRefusesTextAndSetsNumbers();
    void quotaNumbersAndDeletionMarks();
    void findAndReplaceInTheGrid();
    void doubleClickOnAColumnBorderFitsTheColumn();

private:
    ProjectWindow* openProject(const QStringList& names);
    void select(ProjectWindow* window, std::initializer_list<int> rows);
    QAction* action(ProjectWindow* window, const char* name)
    {
        return window->menus().action(QString::fromLatin1(name));
    }
    QStringList column(ProjectWindow* window, const char* field);
    BatchEditDialog* batchDialog()
    {
        return m_window->findChild<BatchEditDialog*>(QString(), Qt::FindDirectChildrenOnly);
    }

    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<ScriptedGuiPrompter> m_prompter;
    std::unique_ptr<Workspace> m_workspace;
    std::unique_ptr<MainWindow> m_window;
};

void TestBatchEdit::init()
{
    m_folder = std::make_unique<TestFolder>();
    m_prompter = std::make_unique<ScriptedGuiPrompter>();
    m_workspace = std::make_unique<Workspace>(binaryFolder(),
                                              m_folder->file(QStringLiteral("tvtmp")), *m_prompter);
    QVERIFY(m_workspace->prepareWorkFolder());
    installQuantityEvaluator(*m_workspace);
    m_window = std::make_unique<MainWindow>(*m_workspace, *m_prompter);
    m_window->setSettingsFile(m_folder->file(QStringLiteral("settings.ini")));
    m_window->resize(1000, 700);
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestBatchEdit::cleanup()
{
    for (const auto& shown : m_prompter->unexpected)
        qWarning() << "unexpected:" << shown;
    const bool finished = m_prompter->finished();
    for (ProjectWindow* window : m_window->projectWindows()) {
        if (window->project())
            window->project()->markSaved(); // no close questions
    }
    m_window.reset();
    m_workspace.reset();
    m_prompter.reset();
    m_folder.reset();
    QVERIFY2(finished, "a question or answer did not go as scripted");
}

// A new project with these names; rows in 一层 and 二层 by turns, the first with code A1.
ProjectWindow* TestBatchEdit::openProject(const QStringList& names)
{
    m_window->newProject();
    ProjectWindow* window = m_window->activeProjectWindow();
    Table& detail = window->project()->detail();
    for (int i = 0; i < names.size(); ++i) {
        detail.append();
        detail.setValue(QStringLiteral("Mc"), names[i]);
        detail.setValue(QStringLiteral("Gg"), QStringLiteral("500*320"));
        detail.setValue(QStringLiteral("Slmx"), QStringLiteral("2"));
        detail.setValue(QStringLiteral("Wz"),
                        i % 2 ? QStringLiteral("二层") : QStringLiteral("一层"));
        detail.setValue(QStringLiteral("Isjs"), i == 0 ? QStringLiteral("A1") : QString());
        detail.setValue(QStringLiteral("Deh"), QStringLiteral("7-%1").arg(i + 1));
        detail.post();
    }
    window->project()->markSaved();
    m_window->updateMenus();
    return window;
}

void TestBatchEdit::select(ProjectWindow* window, std::initializer_list<int> rows)
{
    DetailGrid* grid = window->detailGrid();
    grid->clearSelection();
    for (int row : rows)
        grid->selectionModel()->select(grid->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_window->updateMenus();
}

QStringList TestBatchEdit::column(ProjectWindow* window, const char* field)
{
    QStringList out;
    const Table& detail = window->project()->detail();
    const int at = detail.fieldIndex(QString::fromLatin1(field));
    for (int i = 0; i < detail.viewSize(); ++i)
        out.append(detail.viewRow(i).values[at].toString());
    return out;
}

void TestBatchEdit::entriesAreShownWhereUsersFindThem()
{
    ProjectWindow* empty = openProject({});
    ProjectMenus& menus = empty->menus();
    const QList<QAction*> edit = menus.menu(QStringLiteral("mainmenedit_menu"))->actions();
    const QList<QAction*> remove = menus.menu(QStringLiteral("mainmendelete"))->actions();
    const QList<QAction*> context = menus.contextMenu()->actions();
    for (const char* name : {"mainbatchedit", "mainmengclbs", "mainmenfind"})
        QVERIFY2(edit.contains(action(empty, name)), name);
    QVERIFY(remove.contains(action(empty, "mainmendeldeh")));
    for (const char* name :
         {"popbatchedit", "popmengclbs", "popdeldeh", "popaddmark", "popdelmark"})
        QVERIFY2(context.contains(action(empty, name)), name);
    QCOMPARE(action(empty, "mainbatchedit")->text(), QStringLiteral("批量修改(&B)..."));
    QCOMPARE(action(empty, "popaddmark")->text(), QStringLiteral("添加删除标记"));
    QCOMPARE(action(empty, "mainmenfind")->shortcut(), QKeySequence(QKeySequence::Find));
    const char* const commands[] = {"mainbatchedit", "popbatchedit",  "mainmengclbs",
                                    "popmengclbs",   "mainmendeldeh", "popdeldeh",
                                    "popaddmark",    "popdelmark",    "mainmenfind"};
    for (const char* name : commands)
        QVERIFY2(!action(empty, name)->isEnabled(), name);
    ProjectWindow* full = openProject({QStringLiteral("甲")});
    for (const char* name : commands)
        QVERIFY2(action(full, name)->isEnabled(), name);
}

void TestBatchEdit::batchEditReplacesTheSelectionAndUndoes()
{
    ProjectWindow* window = openProject({QStringLiteral("空调风管"), QStringLiteral("静压箱"),
                                         QStringLiteral("排烟风管"), QStringLiteral("送风管")});
    action(window, "mainbatchedit")->trigger();
    BatchEditDialog* dialog = batchDialog();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("批量修改、替换(针对工程量明细表中所有记录)"));
    QCOMPARE(dialog->fieldBox()->currentText(), QStringLiteral("名称"));
    QVERIFY(!dialog->conditionBox()->isVisible());

    select(window, {0, 1, 3});
    dialog->updateTitle(); // as when it is activated again
    QCOMPARE(dialog->windowTitle(),
             QStringLiteral("批量修改、替换(针对工程量明细表中选择的 3 条记录)"));
    dialog->conditionCheck()->setChecked(true);
    QVERIFY(dialog->conditionBox()->isVisible());
    dialog->conditionBox()->setEditText(QStringLiteral("风管"));
    dialog->targetBox()->setEditText(QStringLiteral("管道"));
    m_prompter->answers.push_back(Prompter::Answer::Yes);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnmodify")), Qt::LeftButton);
    QCOMPARE(column(window, "Mc"),
             (QStringList{QStringLiteral("空调管道"), QStringLiteral("静压箱"),
                          QStringLiteral("排烟风管"), QStringLiteral("送管道")}));
    QCOMPARE(m_prompter->shown.size(), 2);
    QCOMPARE(m_prompter->shown[0].title, QStringLiteral("批量修改"));
    QCOMPARE(m_prompter->shown[0].text, QStringLiteral("是否确认进行修改?"));
    QCOMPARE(m_prompter->shown[1].text, QStringLiteral("共进行了 2 处更改!"));
    QCOMPARE(dialog->targetBox()->itemText(0), QStringLiteral("管道"));
    QCOMPARE(dialog->conditionBox()->itemText(0), QStringLiteral("风管"));
    QVERIFY(window->project()->isModified());

    // condition equal to the target: nothing asked, nothing changed
    dialog->conditionBox()->setEditText(QStringLiteral("管道"));
    dialog->modify();
    QCOMPARE(m_prompter->shown.size(), 2);

    action(window, "mainmenundo")->trigger();
    QCOMPARE(column(window, "Mc"),
             (QStringList{QStringLiteral("空调风管"), QStringLiteral("静压箱"),
                          QStringLiteral("排烟风管"), QStringLiteral("送风管")}));
    action(window, "mainmenredo")->trigger();
    QCOMPARE(column(window, "Mc")[0], QStringLiteral("空调管道"));
}

void TestBatchEdit::batchEditKeysFollowTheColumn()
{
    ProjectWindow* window = openProject({QStringLiteral("甲"), QStringLiteral("乙")});
    action(window, "popbatchedit")->trigger();
    BatchEditDialog* dialog = batchDialog();
    QVERIFY(dialog);
    dialog->conditionCheck()->setChecked(true);
    dialog->targetBox()->addItem(QStringLiteral("旧的"));
    QLineEdit* target = dialog->targetBox()->lineEdit();
    QLineEdit* condition = dialog->conditionBox()->lineEdit();

    dialog->fieldBox()->setCurrentText(QStringLiteral("倍数"));
    QCOMPARE(dialog->targetBox()->count(), 0); // the history is cleared
    QCOMPARE(target->text(), QString());
    QTest::keyClicks(target, QStringLiteral("a1b.5-"));
    QCOMPARE(target->text(), QStringLiteral("1.5"));
    QTest::keyClick(target, Qt::Key_Backspace);
    QCOMPARE(target->text(), QStringLiteral("1."));
    QTest::keyClicks(condition, QStringLiteral("x2"));
    QCOMPARE(condition->text(), QStringLiteral("2"));

    dialog->fieldBox()->setCurrentText(QStringLiteral("所在位置"));
    QCOMPARE(target->text(), QString());
    QTest::keyClicks(target, QStringLiteral("B(1)-2"));
    QCOMPARE(target->text(), QStringLiteral("B（1）－2"));
    QTest::keyClicks(condition, QStringLiteral("a.b"));
    QCOMPARE(condition->text(), QStringLiteral("a。b"));

    dialog->fieldBox()->setCurrentText(QStringLiteral("备注"));
    QCOMPARE(target->text(), QStringLiteral("B（1）－2")); // other columns keep the text
    target->clear();
    QTest::keyClicks(target, QStringLiteral("x(1)"));
    QCOMPARE(target->text(), QStringLiteral("x(1)"));

    // a multiplier that is no number refuses with the conversion's message and changes nothing
    dialog->fieldBox()->setCurrentText(QStringLiteral("倍数"));
    dialog->conditionCheck()->setChecked(false);
    m_prompter->answers.push_back(Prompter::Answer::Yes);
    dialog->modify();
    QCOMPARE(m_prompter->shown.last().icon, Prompter::Icon::Error);
    QVERIFY(m_prompter->shown.last().text.contains(QStringLiteral("不是有效的数字")));
    QCOMPARE(column(window, "Cs"), (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
    QCOMPARE(dialog->targetBox()->count(), 0);
}

void TestBatchEdit::multiplierRefusesTextAndSetsNumbers()
{
    ProjectWindow* window =
        openProject({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    m_prompter->inputs.push_back(QStringLiteral("abc"));
    action(window, "mainmengclbs")->trigger();
    QCOMPARE(m_prompter->shown[0].title, QStringLiteral("工程量倍数"));
    QCOMPARE(m_prompter->shown[0].text, QStringLiteral("当前表中所有记录的工程量倍数更改为:"));
    QCOMPARE(m_prompter->shown[1].title, QStringLiteral("错误"));
    QCOMPARE(m_prompter->shown[1].text, QStringLiteral("错误的数字输入!"));
    QCOMPARE(column(window, "Cs"),
             (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")}));
    QVERIFY(!action(window, "mainmenundo")->isEnabled());

    select(window, {0, 2});
    m_prompter->inputs.push_back(QStringLiteral("2.5"));
    action(window, "popmengclbs")->trigger();
    QCOMPARE(m_prompter->shown.last().text,
             QStringLiteral("当前表中选择的 2 条记录的工程量倍数更改为:"));
    QCOMPARE(column(window, "Cs"),
             (QStringList{QStringLiteral("2.5"), QStringLiteral("1"), QStringLiteral("2.5")}));
    QCOMPARE(action(window, "mainmenundo")->text(),
             QStringLiteral("撤销(&U) 设置 2 条记录的工程量倍数"));
    action(window, "mainmenundo")->trigger();
    QCOMPARE(column(window, "Cs"),
             (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")}));
}

void TestBatchEdit::quotaNumbersAndDeletionMarks()
{
    ProjectWindow* window =
        openProject({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    action(window, "mainmendeldeh")->trigger();
    QCOMPARE(m_prompter->shown.last().text, QStringLiteral("至少需要选择一条记录!"));
    select(window, {1, 2});
    action(window, "popdeldeh")->trigger();
    QCOMPARE(column(window, "Deh"), (QStringList{QStringLiteral("7-1"), QString(), QString()}));

    select(window, {0, 1});
    action(window, "popaddmark")->trigger();
    QCOMPARE(column(window, "Isjs"),
             (QStringList{QStringLiteral("×A1"), QStringLiteral("×"), QString()}));
    // marked rows are drawn grey
    TableModel* model = window->detailGrid()->tableModel();
    QCOMPARE(model->data(model->index(0, 3), Qt::ForegroundRole).value<QColor>(),
             QColor(0x80, 0x80, 0x80));
    QVERIFY(!model->data(model->index(2, 3), Qt::ForegroundRole).isValid());
    select(window, {0, 2});
    action(window, "popdelmark")->trigger();
    QCOMPARE(column(window, "Isjs"),
             (QStringList{QStringLiteral("A1"), QStringLiteral("×"), QString()}));
    action(window, "mainmenundo")->trigger();
    QCOMPARE(column(window, "Isjs")[0], QStringLiteral("×A1"));
}

void TestBatchEdit::findAndReplaceInTheGrid()
{
    ProjectWindow* window = openProject({QStringLiteral("风管"), QStringLiteral("乙"),
                                         QStringLiteral("FG风管"), QStringLiteral("丁")});
    DetailGrid* grid = window->detailGrid();
    TableModel* model = grid->tableModel();
    const int name = model->columnOfField(QStringLiteral("Mc"));
    grid->setFocus();
    grid->setCurrentIndex(model->index(0, name));
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    FindDialog* find = window->batchCommands().findDialog();
    QVERIFY(find && find->isVisible());

    find->findEdit()->setText(QStringLiteral("fg"));
    QVERIFY(find->findNext());
    QCOMPARE(grid->currentIndex(), model->index(2, name));
    find->matchCaseCheck()->setChecked(true);
    QVERIFY(!find->findNext());
    QCOMPARE(m_prompter->shown.last().text, QStringLiteral("找不到“fg”。"));
    find->matchCaseCheck()->setChecked(false);
    find->findEdit()->setText(QStringLiteral("风管"));
    QVERIFY(find->findPrevious());
    QCOMPARE(grid->currentIndex(), model->index(0, name));

    // whole cells in all shown columns, in screen order
    find->allColumnsButton()->setChecked(true);
    find->wholeCellCheck()->setChecked(true);
    find->findEdit()->setText(QStringLiteral("2"));
    grid->setCurrentIndex(model->index(0, 0));
    QVERIFY(find->findNext());
    QCOMPARE(grid->currentIndex(), model->index(0, model->columnOfField(QStringLiteral("Slmx"))));
    QVERIFY(find->findNext());
    QCOMPARE(grid->currentIndex(), model->index(0, model->columnOfField(QStringLiteral("sl"))));
    // the places are hidden at first and not searched
    QVERIFY(grid->isColumnHidden(model->columnOfField(QStringLiteral("Wz"))));
    find->findEdit()->setText(QStringLiteral("二层"));
    QVERIFY(!find->findNext());

    find->allColumnsButton()->setChecked(false);
    find->wholeCellCheck()->setChecked(false);
    find->findEdit()->setText(QStringLiteral("风管"));
    find->replaceEdit()->setText(QStringLiteral("水管"));
    grid->setCurrentIndex(model->index(0, name));
    find->replaceOne();
    QCOMPARE(column(window, "Mc")[0], QStringLiteral("水管"));
    QCOMPARE(grid->currentIndex(), model->index(2, name)); // on to the next match
    find->replaceAll();
    QCOMPARE(m_prompter->shown.last().text, QStringLiteral("共替换了 1 处。"));
    QCOMPARE(column(window, "Mc"), (QStringList{QStringLiteral("水管"), QStringLiteral("乙"),
                                                QStringLiteral("FG水管"), QStringLiteral("丁")}));
    QCOMPARE(action(window, "mainmenundo")->text(), QStringLiteral("撤销(&U) 替换 1 处"));
    action(window, "mainmenundo")->trigger();
    action(window, "mainmenundo")->trigger();
    QCOMPARE(column(window, "Mc")[0], QStringLiteral("风管"));
    QCOMPARE(column(window, "Mc")[2], QStringLiteral("FG风管"));
}

void TestBatchEdit::doubleClickOnAColumnBorderFitsTheColumn()
{
    ProjectWindow* window =
        openProject({QStringLiteral("很长很长很长很长很长很长很长很长很长的名称")});
    DetailGrid* grid = window->detailGrid();
    const int name = grid->tableModel()->columnOfField(QStringLiteral("Mc"));
    QHeaderView* header = grid->horizontalHeader();
    const int before = header->sectionSize(name);
    const int wanted = std::max(static_cast<QAbstractItemView*>(grid)->sizeHintForColumn(name),
                                header->sectionSizeHint(name));
    QVERIFY(wanted > before);
    const QPoint border(header->sectionViewportPosition(name) + before - 1, header->height() / 2);
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, border);
    QCOMPARE(header->sectionSize(name), wanted);
}

QTEST_MAIN(TestBatchEdit)
#include "tst_BatchEdit.moc"
