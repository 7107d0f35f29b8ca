// The questions before something is deleted or replaced offer 否 as the
// answer that Enter gives; other questions keep the box's own choice. Each
// question is raised the way the user raises it, on a real main window.
#include "GuiFixture.h"
#include "core/storage/Project.h"
#include "core/storage/Table.h"
#include "gui/categories/CategoryManager.h"
#include "gui/categories/LibraryDialog.h"
#include "gui/categories/MatchItemModel.h"
#include "gui/categories/ParameterDialog.h"
#include "gui/common/ActionIds.h"
#include "gui/main/MainWindow.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/ProjectMenus.h"
#include "gui/project/ProjectWindow.h"
#include "gui/settings/SetupDialogs.h"
#include "gui/summary/SummaryPage.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <optional>

using Answer = Prompter::Answer;

// Each data row raises one question on a project window made in init() with three detail rows. The
// scripted prompter answers it and records the title, text and default of every box shown.
class TestDestructiveQuestions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void questionsOfferTheirDefault_data();
    void questionsOfferTheirDefault();

private:
    // Each brings up one question; the prompter's script answers it.
    void deleteCurrentDetailRow();
    void deleteSelectedDetailRows();
    void deleteAllDetailRows();
    void deleteSummaryRow();
    void deleteParameterItem();
    void deleteLibraryCategory();
    void deleteProjectCategory();
    void replaceLibraryCategory();
    void saveToLibrary();

    // One row of the table: how to raise the question, the scripted answers, the expected title
    // and text start, and the default the box should offer.
    struct Question
    {
        const char* name;
        void (TestDestructiveQuestions::*raise)();
        QList<Answer> answers; // the last one answers the question looked at
        const char* title;
        const char* text; // its start
        // std::nullopt means the question sets no default of its own.
        std::optional<Answer> offered;
    };
    static const QList<Question>& questions();

    // Runs `work` on the next modal dialog and closes it if `work` did not.
    void onNextDialog(std::function<void(QDialog*)> work)
    {
        // A QVERIFY failing inside the callback returns only from the lambda, so callers check a
        // value set in `work` once the dialog is done.
        m_gui.whenModal([work = std::move(work)](QWidget* modal) {
            auto* dialog = qobject_cast<QDialog*>(modal);
            QVERIFY(dialog);
            work(dialog);
        });
    }
    // Looks the button up by object name; a missing button fails with that name as the message.
    static void click(QWidget* parent, const char* name)
    {
        auto* button = parent->findChild<QAbstractButton*>(QLatin1String(name));
        QVERIFY2(button, name);
        button->click();
    }
    void selectCategory(const QString& code);

    GuiFixture<> m_gui;
    ProjectWindow* m_window = nullptr;
};

// The list is built once and indexed by the data rows. In "library category replaced", Yes
// confirms the save and Cancel answers the following 'already exists' question, which is the one
// checked.
const QList<TestDestructiveQuestions::Question>& TestDestructiveQuestions::questions()
{
    using T = TestDestructiveQuestions;
    static const QList<Question> all = {
        {"current detail row",
         &T::deleteCurrentDetailRow,
         {Answer::No},
         "删除",
         "是否确认删除当前记录?",
         Answer::No},
        {"selected detail rows",
         &T::deleteSelectedDetailRows,
         {Answer::No},
         "删除",
         "是否确认删除当前选择的 2 条记录?",
         Answer::No},
        {"all detail rows",
         &T::deleteAllDetailRows,
         {Answer::No},
         "清空数据",
         "是否确认删除当前风管工程量明细表中的全部数据?",
         Answer::No},
        {"summary row",
         &T::deleteSummaryRow,
         {Answer::No},
         "删除",
         "是否确认删除当前记录?",
         Answer::No},
        {"parameter item",
         &T::deleteParameterItem,
         {Answer::No},
         "参数删除",
         "确实要删除当前记录吗?",
         Answer::No},
        {"library category",
         &T::deleteLibraryCategory,
         {Answer::No},
         "删除",
         "警告:本操作将从模板库中删除编码代号“",
         Answer::No},
        {"project category",
         &T::deleteProjectCategory,
         {Answer::No},
         "删除",
         "本操作将删除编码代号“空调风管”和此代号的匹配项列表，确实要删除吗?",
         Answer::No},
        {"library category replaced",
         &T::replaceLibraryCategory,
         {Answer::Yes, Answer::Cancel},
         "增加代号",
         "编码代号“空调风管”已经存在！\n选择“是”，该代号将被替换为当前代号；",
         Answer::No},
        // Not destructive: the box keeps its own default.
        {"saving to the library",
         &T::saveToLibrary,
         {Answer::No},
         "保存到模板库",
         "确实把代号为 空调风管 的类别保存到类别模板库中吗?",
         std::nullopt},
    };
    return all;
}

void TestDestructiveQuestions::init()
{
    // the category library of this user lives in the test's folder
    QVERIFY(m_gui.start(QSize(1000, 700), [](const TestFolder& folder) {
        // Set before the fixture starts, so the user's category library is read from and written
        // to the test folder.
        qputenv("XDG_DATA_HOME", folder.file(QStringLiteral("data")).toUtf8());
    }));
    QList<GuiFixture<>::Row> rows;
    // Three detail rows give the selection helpers rows 0 to 2 to pick.
    for (const char* size : {"1000*630", "500*400", "320"})
        rows.append({{"Mc", QStringLiteral("风管")},
                     {"Gg", QString::fromLatin1(size)},
                     {"Slmx", QStringLiteral("2")}});
    m_window = m_gui.newProject(rows);
    QVERIFY(m_window);
}

void TestDestructiveQuestions::cleanup()
{
    // Closes any category manager a row opened, so none is still showing when the next row starts.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* manager = qobject_cast<CategoryManager*>(w))
            manager->close();
    }
    m_window = nullptr;
    // finish() fails when a scripted answer was not used or a question came without one.
    QVERIFY2(m_gui.finish(), "a question or answer did not go as scripted");
}

void TestDestructiveQuestions::questionsOfferTheirDefault_data()
{
    QTest::addColumn<int>("question");
    for (int i = 0; i < questions().size(); ++i)
        QTest::newRow(questions()[i].name) << i;
}

void TestDestructiveQuestions::questionsOfferTheirDefault()
{
    QFETCH(int, question);
    const Question& q = questions()[question];
    // Counted before the question so the check at the end can show that no detail row was removed.
    const int detailRows = m_window->rowCount();
    // The answers are queued before the question is raised, since the prompter answers each box as
    // soon as it is shown.
    for (Answer answer : q.answers)
        m_gui.prompter->answerNext(answer);
    (this->*q.raise)();
    // A QVERIFY failure inside a raise helper returns only from that helper, so this stops the row
    // there.
    QVERIFY(!QTest::currentTestFailed());
    ScriptedGuiPrompter& prompter = *m_gui.prompter;
    QVERIFY(prompter.finished());
    // One default is recorded for each box shown, so this also proves no extra question appeared.
    QCOMPARE(prompter.defaults.size(), q.answers.size());
    QCOMPARE(prompter.shown.last().title, QString::fromUtf8(q.title));
    QVERIFY2(prompter.shown.last().text.startsWith(QString::fromUtf8(q.text)),
             qPrintable(prompter.shown.last().text));
    QCOMPARE(prompter.defaults.last(), q.offered);
    // Answered 否 or 取消: nothing went.
    QCOMPARE(m_window->rowCount(), detailRows);
    // The category "空调风管" under "Dh" must still exist, which covers the rows that delete or
    // replace it.
    QVERIFY(
        m_window->project()->categories().locate(QStringLiteral("Dh"), QStringLiteral("空调风管")));
}

void TestDestructiveQuestions::deleteCurrentDetailRow()
{
    // A single selected row that is also current gives the text about the current record.
    m_gui.select(m_window, {1});
    m_window->detailGrid()->setCurrentIndex(m_window->detailGrid()->model()->index(1, 0));
    m_gui.action(m_window, ActionId::DeleteRows)->trigger();
}

void TestDestructiveQuestions::deleteSelectedDetailRows()
{
    // Two selected rows give the text that names 2 records.
    m_gui.select(m_window, {0, 2});
    m_gui.action(m_window, ActionId::DeleteRows)->trigger();
}

void TestDestructiveQuestions::deleteAllDetailRows()
{
    m_gui.action(m_window, ActionId::PopupDeleteAll)->trigger();
}

void TestDestructiveQuestions::deleteSummaryRow()
{
    // A summary row is posted first so there is one to delete; one row left afterwards shows the
    // No answer kept it.
    Table& summary = m_window->project()->summary();
    summary.append();
    summary.setValue(QStringLiteral("Zmm"), QStringLiteral("风管"));
    summary.setValue(QStringLiteral("Sl"), 4.0);
    summary.post();
    QAction* remove = m_window->summaryPage()->action(ActionId::SummaryDelete);
    QVERIFY(remove);
    remove->trigger();
    QCOMPARE(summary.viewSize(), 1);
}

void TestDestructiveQuestions::deleteParameterItem()
{
    // Starts at -1 so the check after trigger() proves the dialog callback ran.
    int items = -1;
    onNextDialog([&items](QDialog* d) {
        auto* dialog = qobject_cast<ParameterDialog*>(d);
        QVERIFY(dialog);
        items = dialog->itemModel()->rowCount();
        QVERIFY(items > 0);
        dialog->itemGrid()->setCurrentIndex(dialog->itemModel()->index(0, 0));
        click(dialog, "btndelete");
        // After the No answer the parameter list keeps its length.
        QCOMPARE(dialog->itemModel()->rowCount(), items);
        click(dialog, "btnok");
    });
    m_gui.action(m_window, ActionId::CategoryParameters)->trigger();
    QVERIFY(items > 0);
}

void TestDestructiveQuestions::deleteLibraryCategory()
{
    int before = -1;
    onNextDialog([&before](QDialog* d) {
        auto* dialog = qobject_cast<LibraryDialog*>(d);
        QVERIFY(dialog);
        QAbstractItemModel* model = dialog->grid()->model();
        before = model->rowCount();
        QVERIFY(before > 0);
        dialog->grid()->setCurrentIndex(model->index(0, 0));
        click(dialog, "btndelete");
        QCOMPARE(model->rowCount(), before);
        click(dialog, "btnclose");
    });
    // Ctrl+L is expected to open the library dialog that the callback handles.
    QTest::keyClick(m_gui.window.get(), Qt::Key_L, Qt::ControlModifier);
    QVERIFY(before > 0);
    // After the dialog closes, the library table still has as many rows as before the delete.
    QCOMPARE(m_gui.window->setupDialogs().library().categories().viewSize(), before);
}

void TestDestructiveQuestions::selectCategory(const QString& code)
{
    CategoryManager& manager = m_gui.window->setupDialogs().categoryManager();
    // locate() makes the category current in the project's table, and updateCurrent() brings the
    // shown manager onto it.
    manager.showFor(m_window);
    QVERIFY(m_window->project()->categories().locate(QStringLiteral("Dh"), code));
    manager.updateCurrent();
}

void TestDestructiveQuestions::deleteProjectCategory()
{
    selectCategory(QStringLiteral("空调风管"));
    click(&m_gui.window->setupDialogs().categoryManager(), "btndelete");
}

void TestDestructiveQuestions::replaceLibraryCategory()
{
    selectCategory(QStringLiteral("空调风管"));
    click(&m_gui.window->setupDialogs().categoryManager(), "btnsave");
    // After Cancel the library still holds the code.
    QVERIFY(m_gui.window->setupDialogs().library().categories().locate(QStringLiteral("Dh"),
                                                                       QStringLiteral("空调风管")));
}

// Same clicks as replaceLibraryCategory, but answered No at the first question, so no 'already
// exists' question follows.
void TestDestructiveQuestions::saveToLibrary()
{
    selectCategory(QStringLiteral("空调风管"));
    click(&m_gui.window->setupDialogs().categoryManager(), "btnsave");
}

QTEST_MAIN(TestDestructiveQuestions)
#include "tst_DestructiveQuestions.moc"
