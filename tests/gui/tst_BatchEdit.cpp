// The batch edit dialog, the multiplier, clearing quota numbers, deletion
// marks and the grid's find dialog, driven through the project window's
// menus and context menu.
#include "GuiFixture.h"
#include "core/storage/Document.h"
#include "gui/common/ActionIds.h"
#include "gui/entry/CategoryChoiceDialog.h"
#include "gui/project/BatchActions.h"
#include "gui/project/BatchEditDialog.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/FilterPanel.h"
#include "gui/project/FindDialog.h"
#include "gui/project/TableModel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>

// Each slot below is one case, run between init and cleanup, so every case starts from a fresh
// fixture and is judged on its own scripted questions and answers.
class TestBatchEdit : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void entriesAreShownWhereUsersFindThem();
    void batchEditReplacesTheSelectionAndUndoes();
    void batchEditKeysFollowTheColumn();
    void batchEditRefusesQuantityExpressionsThatDoNotEvaluate();
    void multiplierRefusesTextAndSetsNumbers();
    void quotaNumbersAndDeletionMarks();
    void chooseCategoryRenamesAndTagsTheCurrentRow();
    void findAndReplaceInTheGrid();
    void doubleClickOnAColumnBorderFitsTheColumn();

private:
    ProjectWindow* openProject(const QStringList& names);
    // Looks only among the window's direct children, so this returns null until a batch edit
    // action has created the dialog; callers check the pointer before they use it.
    BatchEditDialog* batchDialog()
    {
        return m_gui.window->findChild<BatchEditDialog*>(QString(), Qt::FindDirectChildrenOnly);
    }

    // The fixture shared by all cases; its prompter records each message shown (shown) and hands
    // out answers queued beforehand with answerNext, inputNext or chooseNext.
    GuiFixture<> m_gui;
};

void TestBatchEdit::init()
{
    // If the fixture cannot start, the case stops here and none of its steps run.
    QVERIFY(m_gui.start());
}

void TestBatchEdit::cleanup()
{
    // finish returns false when a question or answer did not go as scripted, which fails the case
    // that has just run.
    QVERIFY2(m_gui.finish(), "a question or answer did not go as scripted");
}

// A new project with these names; rows in 一层 and 二层 by turns, the first with code A1.
ProjectWindow* TestBatchEdit::openProject(const QStringList& names)
{
    // Each row is a list of field and value pairs; every row gets size 500*320 and quantity
    // expression 2, so a column check can expect "2" in all rows.
    QList<GuiFixture<>::Row> rows;
    // Quota numbers follow the position, so for three names Deh runs 7-1, 7-2, 7-3;
    // quotaNumbersAndDeletionMarks relies on these values.
    for (int i = 0; i < names.size(); ++i)
        rows.append({{"Mc", names[i]},
                     {"Gg", QStringLiteral("500*320")},
                     {"Slmx", QStringLiteral("2")},
                     {"Wz", i % 2 ? QStringLiteral("二层") : QStringLiteral("一层")},
                     {"Isjs", i == 0 ? QStringLiteral("A1") : QString()},
                     {"Deh", QStringLiteral("7-%1").arg(i + 1)}});
    // An empty names list gives a project with no rows, which the first case uses to see the
    // commands disabled.
    return m_gui.newProject(rows);
}

void TestBatchEdit::entriesAreShownWhereUsersFindThem()
{
    ProjectWindow* empty = openProject({});
    ProjectMenus& menus = empty->menus();
    const QList<QAction*> edit = menus.menu(ActionId::EditMenu)->actions();
    const QList<QAction*> remove = menus.menu(ActionId::DeleteMenu)->actions();
    const QList<QAction*> context = menus.contextMenu()->actions();
    // The edit menu and the context menu hold the same commands under separate action names, main…
    // and pop…; each is looked up by that name through the fixture.
    for (const char* name : {"mainbatchedit", "mainmengclbs", "mainmenxdlb", "mainmenfind"})
        QVERIFY2(edit.contains(m_gui.action(empty, name)), name);
    // Deleting quota numbers sits in the delete menu rather than in the edit menu.
    QVERIFY(remove.contains(m_gui.action(empty, ActionId::DeleteQuotaNumbers)));
    for (const char* name :
         {"popbatchedit", "popmengclbs", "popxdlb", "popdeldeh", "popaddmark", "popdelmark"})
        QVERIFY2(context.contains(m_gui.action(empty, name)), name);
    QCOMPARE(m_gui.action(empty, ActionId::BatchEdit)->text(), QStringLiteral("批量修改(&B)..."));
    QCOMPARE(m_gui.action(empty, ActionId::PopupAddDeleteMark)->text(),
             QStringLiteral("添加删除标记"));
    // Find uses the platform's standard find key sequence, not a fixed key.
    QCOMPARE(m_gui.action(empty, ActionId::Find)->shortcut(), QKeySequence(QKeySequence::Find));
    // Each of these commands needs rows: all are disabled on the project with no rows and all are
    // enabled on a second window holding one row.
    const char* const commands[] = {"mainbatchedit", "popbatchedit", "mainmengclbs",  "popmengclbs",
                                    "mainmenxdlb",   "popxdlb",      "mainmendeldeh", "popdeldeh",
                                    "popaddmark",    "popdelmark",   "mainmenfind"};
    for (const char* name : commands)
        QVERIFY2(!m_gui.action(empty, name)->isEnabled(), name);
    ProjectWindow* full = openProject({QStringLiteral("甲")});
    for (const char* name : commands)
        QVERIFY2(m_gui.action(full, name)->isEnabled(), name);
}

void TestBatchEdit::batchEditReplacesTheSelectionAndUndoes()
{
    ProjectWindow* window = openProject({QStringLiteral("空调风管"), QStringLiteral("静压箱"),
                                         QStringLiteral("排烟风管"), QStringLiteral("送风管")});
    // The dialog stays open as a child of the window, so the test reaches it through batchDialog
    // and fills it in after the trigger returns.
    m_gui.action(window, ActionId::BatchEdit)->trigger();
    BatchEditDialog* dialog = batchDialog();
    QVERIFY(dialog && dialog->isVisible());
    // With nothing selected the title speaks of all records, the field box starts on 名称 and the
    // condition box stays hidden until its check is set.
    QCOMPARE(dialog->windowTitle(), QStringLiteral("批量修改、替换(针对工程量明细表中所有记录)"));
    QCOMPARE(dialog->fieldBox()->currentText(), QStringLiteral("名称"));
    QVERIFY(!dialog->conditionBox()->isVisible());

    // Selecting rows 0, 1 and 3 narrows the edit to those records, and the updated title counts
    // them.
    m_gui.select(window, {0, 1, 3});
    dialog->updateTitle(); // as when it is activated again
    QCOMPARE(dialog->windowTitle(),
             QStringLiteral("批量修改、替换(针对工程量明细表中选择的 3 条记录)"));
    dialog->conditionCheck()->setChecked(true);
    QVERIFY(dialog->conditionBox()->isVisible());
    // Condition 风管 with target 管道 replaces the substring: 空调风管 and 送风管 change, 静压箱 has no match,
    // and 排烟风管 is left alone because row 2 is not selected, giving 2 changes.
    dialog->conditionBox()->setEditText(QStringLiteral("风管"));
    dialog->targetBox()->setEditText(QStringLiteral("管道"));
    // The confirmation comes first and must be answered Yes before anything changes; the second
    // message reports the number of changes.
    m_gui.prompter->answerNext(Prompter::Answer::Yes);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnmodify")), Qt::LeftButton);
    QCOMPARE(m_gui.column(window, "Mc"),
             (QStringList{QStringLiteral("空调管道"), QStringLiteral("静压箱"),
                          QStringLiteral("排烟风管"), QStringLiteral("送管道")}));
    QCOMPARE(m_gui.prompter->shown.size(), 2);
    QCOMPARE(m_gui.prompter->shown[0].title, QStringLiteral("批量修改"));
    QCOMPARE(m_gui.prompter->shown[0].text, QStringLiteral("是否确认进行修改?"));
    QCOMPARE(m_gui.prompter->shown[1].text, QStringLiteral("共进行了 2 处更改!"));
    // After a modify both boxes put the text just used at the top of their history, index 0.
    QCOMPARE(dialog->targetBox()->itemText(0), QStringLiteral("管道"));
    QCOMPARE(dialog->conditionBox()->itemText(0), QStringLiteral("风管"));
    QVERIFY(window->project()->isModified());

    // condition equal to the target: nothing asked, nothing changed
    dialog->conditionBox()->setEditText(QStringLiteral("管道"));
    dialog->modify();
    QCOMPARE(m_gui.prompter->shown.size(), 2);

    // Undo restores all four names in one step and Redo applies the batch edit again as one step.
    m_gui.action(window, ActionId::Undo)->trigger();
    QCOMPARE(m_gui.column(window, "Mc"),
             (QStringList{QStringLiteral("空调风管"), QStringLiteral("静压箱"),
                          QStringLiteral("排烟风管"), QStringLiteral("送风管")}));
    m_gui.action(window, ActionId::Redo)->trigger();
    QCOMPARE(m_gui.column(window, "Mc")[0], QStringLiteral("空调管道"));
}

void TestBatchEdit::batchEditKeysFollowTheColumn()
{
    ProjectWindow* window = openProject({QStringLiteral("甲"), QStringLiteral("乙")});
    // The context menu entry opens the same dialog as the menu entry.
    m_gui.action(window, ActionId::PopupBatchEdit)->trigger();
    BatchEditDialog* dialog = batchDialog();
    QVERIFY(dialog);
    dialog->conditionCheck()->setChecked(true);
    // An item placed in the target history shows whether switching the field clears it.
    dialog->targetBox()->addItem(QStringLiteral("旧的"));
    QLineEdit* target = dialog->targetBox()->lineEdit();
    QLineEdit* condition = dialog->conditionBox()->lineEdit();

    // For 倍数 both boxes take only a number: typing "a1b.5-" keeps 1.5, and backspace leaves "1.";
    // in the condition "x2" keeps 2.
    dialog->fieldBox()->setCurrentText(QStringLiteral("倍数"));
    QCOMPARE(dialog->targetBox()->count(), 0); // the history is cleared
    QCOMPARE(target->text(), QString());
    QTest::keyClicks(target, QStringLiteral("a1b.5-"));
    QCOMPARE(target->text(), QStringLiteral("1.5"));
    QTest::keyClick(target, Qt::Key_Backspace);
    QCOMPARE(target->text(), QStringLiteral("1."));
    QTest::keyClicks(condition, QStringLiteral("x2"));
    QCOMPARE(condition->text(), QStringLiteral("2"));

    // For 所在位置 the target is emptied and brackets, minus and full stop are turned into their
    // full-width forms as typed: B(1)-2 becomes B（1）－2 and a.b becomes a。b.
    dialog->fieldBox()->setCurrentText(QStringLiteral("所在位置"));
    QCOMPARE(target->text(), QString());
    QTest::keyClicks(target, QStringLiteral("B(1)-2"));
    QCOMPARE(target->text(), QStringLiteral("B（1）－2"));
    QTest::keyClicks(condition, QStringLiteral("a.b"));
    QCOMPARE(condition->text(), QStringLiteral("a。b"));

    dialog->fieldBox()->setCurrentText(QStringLiteral("备注"));
    QCOMPARE(target->text(), QStringLiteral("B（1）－2")); // other columns keep the text
    target->clear();
    // 备注 has no key filter, so x(1) keeps its ASCII brackets.
    QTest::keyClicks(target, QStringLiteral("x(1)"));
    QCOMPARE(target->text(), QStringLiteral("x(1)"));

    // a multiplier that is no number refuses with the conversion's message and changes nothing
    dialog->fieldBox()->setCurrentText(QStringLiteral("倍数"));
    // With the condition off the edit would reach every row; the conversion fails after the Yes,
    // so the last message is the error, Cs stays 1 in both rows and nothing enters the target
    // history.
    dialog->conditionCheck()->setChecked(false);
    m_gui.prompter->answerNext(Prompter::Answer::Yes);
    dialog->modify();
    QCOMPARE(m_gui.prompter->shown.last().icon, Prompter::Icon::Error);
    QVERIFY(m_gui.prompter->shown.last().text.contains(QStringLiteral("不是有效的数字")));
    QCOMPARE(m_gui.column(window, "Cs"), (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
    QCOMPARE(dialog->targetBox()->count(), 0);
}

// One error names the first row, nothing changes and no box comes later
// from the grid showing the rows.
void TestBatchEdit::batchEditRefusesQuantityExpressionsThatDoNotEvaluate()
{
    // Forty rows, so that scrolling the grid to its bottom paints rows far below the first ones.
    QStringList names;
    for (int i = 1; i <= 40; ++i)
        names.append(QStringLiteral("风管%1").arg(i));
    ProjectWindow* window = openProject(names);
    m_gui.action(window, ActionId::BatchEdit)->trigger();
    BatchEditDialog* dialog = batchDialog();
    QVERIFY(dialog);
    // 数量表达式 is the Slmx field; "abc" is evaluated before any row is written, so the whole edit is
    // refused.
    dialog->fieldBox()->setCurrentText(QStringLiteral("数量表达式"));
    dialog->targetBox()->setEditText(QStringLiteral("abc"));
    m_gui.prompter->answerNext(Prompter::Answer::Yes);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnmodify")), Qt::LeftButton);
    QCOMPARE(m_gui.prompter->shown.size(), 2);
    QCOMPARE(m_gui.prompter->shown[0].text, QStringLiteral("是否确认进行修改?"));
    QCOMPARE(m_gui.prompter->shown[1].icon, Prompter::Icon::Error);
    QCOMPARE(m_gui.prompter->shown[1].title, QString());
    // The error has no title, names 序号 1, the first row, and ends with the evaluator's own
    // message; one error stands for all forty rows.
    QCOMPARE(m_gui.prompter->shown[1].text,
             QStringLiteral("序号 1 的数量表达式不能计算，没有修改任何记录：\n表达式错误. “abc”"));
    QCOMPARE(m_gui.column(window, "Slmx"), QStringList(40, QStringLiteral("2")));
    QCOMPARE(dialog->targetBox()->count(), 0);
    // Undo stays disabled and the project unmodified, showing that no step was pushed.
    QVERIFY(!m_gui.action(window, ActionId::Undo)->isEnabled());
    QVERIFY(!window->project()->isModified());
    DetailGrid* grid = window->detailGrid();
    // grab paints the grid and processEvents runs whatever that queued; shown must still hold only
    // the two messages.
    grid->scrollToBottom();
    QVERIFY(!grid->grab().isNull());
    QCoreApplication::processEvents();
    QCOMPARE(m_gui.prompter->shown.size(), 2);

    // an expression that evaluates goes into every row
    dialog->targetBox()->setEditText(QStringLiteral("(5+6)*8"));
    m_gui.prompter->answerNext(Prompter::Answer::Yes);
    dialog->modify();
    QCOMPARE(m_gui.prompter->shown.last().text, QStringLiteral("共进行了 40 处更改!"));
    QCOMPARE(m_gui.column(window, "Slmx"), QStringList(40, QStringLiteral("(5+6)*8")));
    // sl is the computed quantity: (5+6)*8 = 88 in each of the forty rows.
    QCOMPARE(m_gui.column(window, "sl"), QStringList(40, QStringLiteral("88")));
}

void TestBatchEdit::multiplierRefusesTextAndSetsNumbers()
{
    ProjectWindow* window =
        openProject({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    // The value is queued before the action, since the multiplier asks for it through the
    // prompter's input question.
    m_gui.prompter->inputNext(QStringLiteral("abc"));
    m_gui.action(window, ActionId::QuantityFactor)->trigger();
    // With no selection the question speaks of all records; "abc" is refused with the error
    // 错误的数字输入!, Cs stays 1 and no undo step is added.
    QCOMPARE(m_gui.prompter->shown[0].title, QStringLiteral("工程量倍数"));
    QCOMPARE(m_gui.prompter->shown[0].text, QStringLiteral("当前表中所有记录的工程量倍数更改为:"));
    QCOMPARE(m_gui.prompter->shown[1].title, QStringLiteral("错误"));
    QCOMPARE(m_gui.prompter->shown[1].text, QStringLiteral("错误的数字输入!"));
    QCOMPARE(m_gui.column(window, "Cs"),
             (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")}));
    QVERIFY(!m_gui.action(window, ActionId::Undo)->isEnabled());

    // With rows 0 and 2 selected the question counts two records, only those get 2.5, and the undo
    // text names the count.
    m_gui.select(window, {0, 2});
    m_gui.prompter->inputNext(QStringLiteral("2.5"));
    m_gui.action(window, ActionId::PopupQuantityFactor)->trigger();
    QCOMPARE(m_gui.prompter->shown.last().text,
             QStringLiteral("当前表中选择的 2 条记录的工程量倍数更改为:"));
    QCOMPARE(m_gui.column(window, "Cs"),
             (QStringList{QStringLiteral("2.5"), QStringLiteral("1"), QStringLiteral("2.5")}));
    QCOMPARE(m_gui.action(window, ActionId::Undo)->text(),
             QStringLiteral("撤销(&U) 设置 2 条记录的工程量倍数"));
    m_gui.action(window, ActionId::Undo)->trigger();
    QCOMPARE(m_gui.column(window, "Cs"),
             (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")}));
}

void TestBatchEdit::quotaNumbersAndDeletionMarks()
{
    ProjectWindow* window =
        openProject({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    // With nothing selected the command only warns and clears nothing.
    m_gui.action(window, ActionId::DeleteQuotaNumbers)->trigger();
    QCOMPARE(m_gui.prompter->shown.last().text, QStringLiteral("至少需要选择一条记录!"));
    m_gui.select(window, {1, 2});
    // Rows 1 and 2 lose 7-2 and 7-3; row 0 keeps 7-1.
    m_gui.action(window, ActionId::PopupDeleteQuotaNumbers)->trigger();
    QCOMPARE(m_gui.column(window, "Deh"),
             (QStringList{QStringLiteral("7-1"), QString(), QString()}));

    m_gui.select(window, {0, 1});
    // The mark is a leading × on the Isjs code: A1 becomes ×A1 and row 1's empty code becomes ×.
    // Removing it from rows 0 and 2 gives back A1 and leaves the unmarked row 2 empty.
    m_gui.action(window, ActionId::PopupAddDeleteMark)->trigger();
    QCOMPARE(m_gui.column(window, "Isjs"),
             (QStringList{QStringLiteral("×A1"), QStringLiteral("×"), QString()}));
    // marked rows are drawn grey
    TableModel* model = window->detailGrid()->tableModel();
    // Column 3 of a marked row reports a grey foreground; an unmarked row reports none, so the
    // view's default colour applies.
    QCOMPARE(model->data(model->index(0, 3), Qt::ForegroundRole).value<QColor>(),
             QColor(0x80, 0x80, 0x80));
    QVERIFY(!model->data(model->index(2, 3), Qt::ForegroundRole).isValid());
    m_gui.select(window, {0, 2});
    m_gui.action(window, ActionId::PopupRemoveDeleteMark)->trigger();
    QCOMPARE(m_gui.column(window, "Isjs"),
             (QStringList{QStringLiteral("A1"), QStringLiteral("×"), QString()}));
    // Undo takes back only the removal, so row 0 gets its mark again.
    m_gui.action(window, ActionId::Undo)->trigger();
    QCOMPARE(m_gui.column(window, "Isjs")[0], QStringLiteral("×A1"));
}

// "选定类别...": the category choice for the current row, its name box
// offering the project's names; the row's name and code change as one step,
// the name's category is kept in `prjparam`, and the name joins the lists.
void TestBatchEdit::chooseCategoryRenamesAndTagsTheCurrentRow()
{
    ProjectWindow* window =
        openProject({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    // The filter panel is opened so that the test can check that its name list picks up the new
    // name.
    m_gui.action(window, ActionId::Filter)->trigger(); // the filter panel is open meanwhile
    DetailGrid* grid = window->detailGrid();
    // columnOfField maps a field name to its model column, which the grid's index needs.
    const int name = grid->tableModel()->columnOfField(QStringLiteral("Mc"));
    grid->setCurrentIndex(grid->model()->index(1, name));
    // Setting the grid's current index also moves the detail table's current row, which is the row
    // the category dialog works on.
    QCOMPARE(window->project()->detail().currentIndex(), 1);
    bool answered = false;
    // whenModal runs this handler once the modal dialog is shown; the checks after the trigger
    // rely on the dialog having closed by then.
    m_gui.whenModal([&answered](QWidget* modal) {
        answered = true;
        auto* choice = qobject_cast<CategoryChoiceDialog*>(modal);
        QVERIFY(choice);
        QCOMPARE(choice->windowTitle(), QStringLiteral("请选择工程量名称及其类别对应关系"));
        // The name field starts with the current row's name 乙, the name box lists the project's
        // names in row order, and the category list starts on 无.
        QCOMPARE(choice->nameField()->text(), QStringLiteral("乙"));
        QStringList offered;
        for (int i = 0; i < choice->nameBox()->count(); ++i)
            offered.append(choice->nameBox()->itemText(i));
        QCOMPARE(offered,
                 (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
        QCOMPARE(choice->categoryList()->currentText(), QStringLiteral("无"));
        choice->nameField()->setText(QStringLiteral("消声器"));
        choice->categoryList()->setCurrentText(QStringLiteral("静压箱"));
        choice->findChild<QPushButton*>(QStringLiteral("btnok"))->click();
    });
    m_gui.action(window, ActionId::PopupChooseCategory)->trigger();
    QVERIFY(answered);
    const QStringList before = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
    const QStringList after = {QStringLiteral("甲"), QStringLiteral("消声器"),
                               QStringLiteral("丙")};
    // Renaming row 1 to 消声器 with category 静压箱 also writes the category into that row's Isjs code.
    QCOMPARE(m_gui.column(window, "Mc"), after);
    QCOMPARE(m_gui.column(window, "Isjs"),
             (QStringList{QStringLiteral("A1"), QStringLiteral("静压箱"), QString()}));
    // locate moves the parameter table to the data record 消声器, and value then reads that record's
    // name field, which holds the category.
    Table& params = window->project()->params();
    QVERIFY(params.locate(QStringLiteral("data"), QStringLiteral("消声器")));
    QCOMPARE(params.value(QStringLiteral("name")).toString(), QStringLiteral("静压箱"));
    QVERIFY(window->pickLists().names.contains(QStringLiteral("消声器")));
    // Filter panel list 2 holds the new name exactly once.
    QCOMPARE(window->filterPanel()
                 ->list(2)
                 ->findItems(QStringLiteral("消声器"), Qt::MatchExactly)
                 .size(),
             1);
    // Name and code change as a single undo step named 选定类别, so one undo restores both columns.
    QCOMPARE(m_gui.action(window, ActionId::Undo)->text(), QStringLiteral("撤销(&U) 选定类别"));
    m_gui.action(window, ActionId::Undo)->trigger();
    QCOMPARE(m_gui.column(window, "Mc"), before);
    QCOMPARE(m_gui.column(window, "Isjs"),
             (QStringList{QStringLiteral("A1"), QString(), QString()}));
    m_gui.action(window, ActionId::Redo)->trigger();
    QCOMPARE(m_gui.column(window, "Mc"), after);

    // "无" renames and leaves the code and the parameters alone; "关闭" changes nothing.
    grid->setCurrentIndex(grid->model()->index(0, name));
    m_gui.whenModal([](QWidget* modal) {
        auto* choice = qobject_cast<CategoryChoiceDialog*>(modal);
        QVERIFY(choice);
        choice->nameField()->setText(QStringLiteral("丁"));
        // Enter as typed: into the name box, which holds the focus once shown
        QTRY_COMPARE(QApplication::focusWidget(), choice->nameBox());
        QTest::keyClick(choice->nameBox(), Qt::Key_Return);
    });
    // Row 0 is renamed to 丁 by pressing Enter with the category left at 无; its code A1 stays and
    // no parameter record is made for 丁.
    m_gui.action(window, ActionId::ChooseCategory)->trigger();
    QCOMPARE(m_gui.column(window, "Mc")[0], QStringLiteral("丁"));
    QCOMPARE(m_gui.column(window, "Isjs")[0], QStringLiteral("A1"));
    QVERIFY(!params.locate(QStringLiteral("data"), QStringLiteral("丁")));
    // Comparing the history count before and after 关闭 shows that closing adds no step and keeps 丁.
    const int steps = window->document()->history().count();
    m_gui.whenModal([](QWidget* modal) {
        auto* choice = qobject_cast<CategoryChoiceDialog*>(modal);
        QVERIFY(choice);
        choice->nameField()->setText(QStringLiteral("戊"));
        choice->categoryList()->setCurrentText(QStringLiteral("复合风管"));
        choice->findChild<QPushButton*>(QStringLiteral("btnclose"))->click();
    });
    m_gui.action(window, ActionId::ChooseCategory)->trigger();
    QCOMPARE(m_gui.column(window, "Mc")[0], QStringLiteral("丁"));
    QCOMPARE(window->document()->history().count(), steps);
}

void TestBatchEdit::findAndReplaceInTheGrid()
{
    // 风管 and FG风管 both contain 风管; the searches start at row 0 of the name column.
    ProjectWindow* window = openProject({QStringLiteral("风管"), QStringLiteral("乙"),
                                         QStringLiteral("FG风管"), QStringLiteral("丁")});
    DetailGrid* grid = window->detailGrid();
    TableModel* model = grid->tableModel();
    const int name = model->columnOfField(QStringLiteral("Mc"));
    grid->setFocus();
    grid->setCurrentIndex(model->index(0, name));
    // Ctrl+F on the focused grid opens the find dialog, which the window's batch actions keep.
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    FindDialog* find = window->batchActions().findDialog();
    QVERIFY(find && find->isVisible());

    find->findEdit()->setText(QStringLiteral("fg"));
    // Without match case "fg" finds FG风管 in row 2; with match case nothing matches, findNext
    // returns false and the message quotes the searched text.
    QVERIFY(find->findNext());
    QCOMPARE(grid->currentIndex(), model->index(2, name));
    find->matchCaseCheck()->setChecked(true);
    QVERIFY(!find->findNext());
    QCOMPARE(m_gui.prompter->shown.last().text, QStringLiteral("找不到“fg”。"));
    find->matchCaseCheck()->setChecked(false);
    find->findEdit()->setText(QStringLiteral("风管"));
    // findPrevious from row 2 goes back to 风管 in row 0.
    QVERIFY(find->findPrevious());
    QCOMPARE(grid->currentIndex(), model->index(0, name));

    // whole cells in all shown columns, in screen order
    find->allColumnsButton()->setChecked(true);
    find->wholeCellCheck()->setChecked(true);
    find->findEdit()->setText(QStringLiteral("2"));
    // From cell (0,0) the whole cell "2" first meets Slmx, the expression 2, then sl, its computed
    // quantity.
    grid->setCurrentIndex(model->index(0, 0));
    QVERIFY(find->findNext());
    QCOMPARE(grid->currentIndex(), model->index(0, model->columnOfField(QStringLiteral("Slmx"))));
    QVERIFY(find->findNext());
    QCOMPARE(grid->currentIndex(), model->index(0, model->columnOfField(QStringLiteral("sl"))));
    // the places are hidden at first and not searched
    QVERIFY(grid->isColumnHidden(model->columnOfField(QStringLiteral("Wz"))));
    find->findEdit()->setText(QStringLiteral("二层"));
    // 二层 appears only in the hidden Wz column, so it is not found.
    QVERIFY(!find->findNext());

    find->allColumnsButton()->setChecked(false);
    find->wholeCellCheck()->setChecked(false);
    find->findEdit()->setText(QStringLiteral("风管"));
    find->replaceEdit()->setText(QStringLiteral("水管"));
    grid->setCurrentIndex(model->index(0, name));
    // replaceOne changes the current cell and moves on to the next match, row 2.
    find->replaceOne();
    QCOMPARE(m_gui.column(window, "Mc")[0], QStringLiteral("水管"));
    QCOMPARE(grid->currentIndex(), model->index(2, name)); // on to the next match
    // Only FG风管 still matches, so replaceAll counts one replacement.
    find->replaceAll();
    QCOMPARE(m_gui.prompter->shown.last().text, QStringLiteral("共替换了 1 处。"));
    QCOMPARE(m_gui.column(window, "Mc"),
             (QStringList{QStringLiteral("水管"), QStringLiteral("乙"), QStringLiteral("FG水管"),
                          QStringLiteral("丁")}));
    QCOMPARE(m_gui.action(window, ActionId::Undo)->text(), QStringLiteral("撤销(&U) 替换 1 处"));
    // Two undos take back replace all and the single replace, each its own step.
    m_gui.action(window, ActionId::Undo)->trigger();
    m_gui.action(window, ActionId::Undo)->trigger();
    QCOMPARE(m_gui.column(window, "Mc")[0], QStringLiteral("风管"));
    QCOMPARE(m_gui.column(window, "Mc")[2], QStringLiteral("FG风管"));
}

void TestBatchEdit::doubleClickOnAColumnBorderFitsTheColumn()
{
    ProjectWindow* window =
        openProject({QStringLiteral("很长很长很长很长很长很长很长很长很长的名称")});
    DetailGrid* grid = window->detailGrid();
    const int name = grid->tableModel()->columnOfField(QStringLiteral("Mc"));
    QHeaderView* header = grid->horizontalHeader();
    // before is the column's present width; wanted is the larger of the content's and the header's
    // size hint, which the long name makes wider.
    const int before = header->sectionSize(name);
    const int wanted = std::max(static_cast<QAbstractItemView*>(grid)->sizeHintForColumn(name),
                                header->sectionSizeHint(name));
    QVERIFY(wanted > before);
    // One pixel inside the right edge of the name section, halfway down the header, where a double
    // click lands on the section border.
    const QPoint border(header->sectionViewportPosition(name) + before - 1, header->height() / 2);
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, border);
    // The double click sets the section to exactly wanted.
    QCOMPARE(header->sectionSize(name), wanted);
}

QTEST_MAIN(TestBatchEdit)
#include "tst_BatchEdit.moc"
