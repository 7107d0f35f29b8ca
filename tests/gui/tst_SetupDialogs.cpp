// The setup commands driven through the main window: the options dialog
// (Ctrl+M) and its effects, the parameter dialog, the category management
// window and the template library manager (Ctrl+L).
#include "GuiFixture.h"
#include "core/storage/CategoryLibrary.h"
#include "core/storage/Document.h"
#include "core/storage/History.h"
#include "core/storage/Project.h"
#include "core/storage/Table.h"
#include "gui/categories/CategoryManager.h"
#include "gui/categories/CategoryTree.h"
#include "gui/categories/LibraryDialog.h"
#include "gui/categories/MatchItemModel.h"
#include "gui/categories/ParameterDialog.h"
#include "gui/common/ActionIds.h"
#include "gui/common/GuiPrompter.h"
#include "gui/excel/ExcelExportActions.h"
#include "gui/main/FrameMenus.h"
#include "gui/main/MainWindow.h"
#include "gui/project/CalculationActions.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/ProjectMenus.h"
#include "gui/project/ProjectWindow.h"
#include "gui/project/TableModel.h"
#include "gui/settings/OptionsDialog.h"
#include "gui/settings/SetupDialogs.h"
#include "gui/summary/SummaryModel.h"
#include "gui/summary/SummaryPage.h"
#include "support/TestFolder.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <deque>
#include <functional>
#include <utility>

namespace {

// Runs `work` on the next modal dialog once it shows, then leaves it to `work` to close.
void onNextDialog(std::function<void(QDialog*)> work)
{
    // A zero-delay timer fires only once the event loop runs again, which happens inside the modal
    // loop that the caller's next action opens, so `work` runs while that dialog is up.
    QTimer::singleShot(0, [work = std::move(work)] {
        QDialog* dialog = nullptr;
        // Polls up to 200 times with 10 ms waits, about two seconds, for a modal widget that is a
        // QDialog.
        for (int i = 0; i < 200 && !dialog; ++i) {
            dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                QTest::qWait(10);
        }
        // Inside the lambda a failed QVERIFY2 records the failure and returns from the lambda
        // only; the test function goes on.
        QVERIFY2(dialog, "no dialog showed");
        work(dialog);
        // A check that failed inside `work` must not leave the dialog waiting.
        if (dialog->isVisible())
            dialog->reject();
    });
}

// Searches the whole child tree of `parent` by object name; on no match it warns and returns
// nullptr, which callers check.
template <typename T> T* child(QWidget* parent, const char* name)
{
    T* widget = parent->findChild<T*>(QLatin1String(name));
    if (!widget)
        qWarning() << "no widget" << name;
    return widget;
}

void click(QWidget* parent, const char* name)
{
    // A failed check returns from click() without clicking; the failure stays recorded against the
    // running test.
    QAbstractButton* b = child<QAbstractButton>(parent, name);
    QVERIFY(b);
    b->click();
}

// Saves a picture of a window when VELTRANO_SCREENSHOTS names a folder.
void grab(QWidget* widget, const QString& name)
{
    // Does nothing when the variable is unset or empty, so screenshots are only written on
    // request.
    const QString folder = qEnvironmentVariable("VELTRANO_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    // mkpath also creates any parent folders that are not there yet.
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// SHA-256 of the whole file; an unreadable or absent file gives an empty array.
QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TestSetupDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void optionsDialogShowsTheProjectsOptionsByPage();
    void confirmingStoresOptionsAndWaitsForACalculation();
    void exclusiveOptionsAndDefaultsAndCancel();
    void columnListShowsColumnsInTheGridAndTheExport();
    void statisticOptionAddsItsLinesToTheSummary();
    void progressModeSwitchAsksAndChangesTheSummaryPage();
    void parameterDialogOfTheChosenDuctCategory();
    void ductCategoryRadiosShowAndSetTheDocuments();
    void parameterDialogRefusesABrokenFormula();
    void libraryManagerMadeOnFirstUseNeverBesideTheExecutable();
    void savingToTheLibraryRenamesOnConflict();
    void newCategoryFromTheLibraryAndTagging();

private:
    ProjectWindow* window() const;
    OptionsDialog* openOptions(std::function<void(OptionsDialog*)> work);
    void addDuctRows();

    GuiFixture<> m_gui;
    // Set in init from the active project window and reset in cleanup before the fixture finishes.
    Project* m_project = nullptr;
};

void TestSetupDialogs::init()
{
    // the category library of this user lives in the test's folder
    QVERIFY(m_gui.start(QSize(1000, 700), [](const TestFolder& folder) {
        qputenv("XDG_DATA_HOME", folder.file(QStringLiteral("data")).toUtf8());
    }));
    // A new empty project; window() then finds its window as the active project window.
    m_gui.window->newProject();
    QVERIFY(window());
    m_project = window()->project();
}

void TestSetupDialogs::cleanup()
{
    m_project = nullptr;
    QVERIFY2(m_gui.finish(), "a question or answer did not go as scripted");
}

ProjectWindow* TestSetupDialogs::window() const
{
    // Returns whichever project window is active in the main window; init checks that one exists.
    return m_gui.window->activeProjectWindow();
}

// Ctrl+M (the first time by its key); `work` runs while the dialog shows and closes it.
OptionsDialog* TestSetupDialogs::openOptions(std::function<void(OptionsDialog*)> work)
{
    // Static, so it keeps its value across every test in the process: only the first call of the
    // whole run presses Ctrl+M, later calls trigger the menu action.
    static bool byKey = true;
    OptionsDialog* shown = nullptr;
    // The lambda runs in the modal loop that the key press or trigger below opens, so `shown` is
    // filled in before openOptions returns.
    onNextDialog([&shown, work](QDialog* dialog) {
        shown = qobject_cast<OptionsDialog*>(dialog);
        QVERIFY(shown);
        work(shown);
    });
    // std::exchange returns the old value and sets byKey to false in one step.
    if (std::exchange(byKey, false))
        QTest::keyClick(m_gui.window.get(), Qt::Key_M, Qt::ControlModifier);
    else
        m_gui.window->menus().action(ActionId::Options)->trigger();
    // nullptr when no dialog showed or it was not an OptionsDialog; tests check this.
    return shown;
}

void TestSetupDialogs::addDuctRows()
{
    Table& detail = m_project->detail();
    // Two duct rows: size 1000*630, quantity 10 on 一层, and size 500*400, quantity 4 on 二层.
    const char* rows[][4] = {{"风管", "1000*630", "10", "一层"}, {"风管", "500*400", "4", "二层"}};
    for (const auto& r : rows) {
        // Each row is appended, filled field by field and posted before the next append.
        detail.append();
        detail.setValue(QStringLiteral("Mc"), QString::fromUtf8(r[0]));
        detail.setValue(QStringLiteral("Gg"), QString::fromUtf8(r[1]));
        detail.setValue(QStringLiteral("Slmx"), QString::fromUtf8(r[2]));
        detail.setValue(QStringLiteral("Wz"), QString::fromUtf8(r[3]));
        detail.post();
    }
    // The rows went straight into the table, so the window is refreshed to show them.
    window()->refreshAfterDialog();
}

void TestSetupDialogs::optionsDialogShowsTheProjectsOptionsByPage()
{
    // fgde false should show as radio item 1, and fgzlall true as a checked box.
    m_project->setOption(Option::fgde, false);
    m_project->setOption(Option::fgzlall, true);
    // Starting on the summary page lets the dialog check that opening options switches to the
    // detail page.
    window()->pages()->setCurrentIndex(ProjectWindow::SummaryPage);
    const OptionsDialog* shown = openOptions([this](OptionsDialog* dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("工程量计算、汇总选项设置"));
        QTabWidget* pages = dialog->pages();
        QStringList titles;
        // Collects the tab captions in order for one comparison.
        for (int i = 0; i < pages->count(); ++i)
            titles.append(pages->tabText(i));
        QCOMPARE(titles, (QStringList{QStringLiteral("风管类"), QStringLiteral("水管类"),
                                      QStringLiteral("其它"), QStringLiteral("常规")}));
        // The project window went to the detail page.
        QCOMPARE(window()->pages()->currentIndex(), int(ProjectWindow::DetailPage));
        QVERIFY(dialog->radioItem(Option::fgde, 1)->isChecked());
        QVERIFY(!dialog->radioItem(Option::fgde, 0)->isChecked());
        QVERIFY(dialog->checkBox(Option::fgzlall)->isChecked());
        // fgmjall is not set by this test, so its checked state comes from the project as it is.
        QVERIFY(dialog->checkBox(Option::fgmjall)->isChecked());
        // Options read by nothing stay hidden; the radio groups of both pages show.
        QVERIFY(dialog->checkBox(Option::sgbmjfgg)->isHidden());
        QVERIFY(!dialog->radioItem(Option::sgde, 0)->isHidden());
        QVERIFY(dialog->findChild<QPushButton*>(QStringLiteral("btnhelp"))->isHidden());
        // Switches start as the program starts.
        QVERIFY(!dialog->switchBox(0)->isChecked());
        QVERIFY(dialog->switchBox(1)->isChecked());
        QVERIFY(dialog->switchBox(2)->isChecked());
        // Saves one picture per page, named options-1 to options-4, when screenshots are on.
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            grab(dialog, QStringLiteral("options-%1").arg(i + 1));
        }
        click(dialog, "btncancel");
    });
    QVERIFY(shown);
}

void TestSetupDialogs::confirmingStoresOptionsAndWaitsForACalculation()
{
    addDuctRows();
    auto* summarize = window()->findChild<QPushButton*>(ActionId::SummarizeButton);
    QVERIFY(summarize->isEnabled());
    // Clearing the modified flag makes the next check show that confirming alone sets it.
    m_project->markSaved();
    // Nothing changed: confirming still marks the project and waits for a pass.
    openOptions([](OptionsDialog* dialog) { click(dialog, "btnok"); });
    QVERIFY(m_project->isModified());
    QVERIFY(!summarize->isEnabled());
    QVERIFY(!window()->calculation().summaryEnabled());
    // fgde is on in a fresh project, the state that the dialog below turns off.
    QVERIFY(m_project->option(Option::fgde));
    openOptions([](OptionsDialog* dialog) {
        dialog->radioItem(Option::fgde, 1)->click();
        dialog->checkBox(Option::hzextall)->click();
        // switchBox(2) starts checked, so this click turns it off; the switch is kept by the setup
        // dialogs and not in the project.
        dialog->switchBox(2)->click();
        click(dialog, "btnok");
    });
    QVERIFY(!m_project->option(Option::fgde));
    QVERIFY(m_project->option(Option::hzextall));
    QVERIFY(!m_gui.window->setupDialogs().switches().autoCalculate);
    // The next calculation uses the actual-use formula and enables summarising.
    QVERIFY(window()->calculation().calculate());
    QVERIFY(summarize->isEnabled());
    Table& detail = m_project->detail();
    // The first row is the 1000*630 duct with quantity 10 from addDuctRows.
    detail.first();
    // (1000+630+2*30)*30*10/500000 = 1.014
    QCOMPARE(detail.value(QStringLiteral("Jssl3")).toDouble(), 1.014);
}

void TestSetupDialogs::exclusiveOptionsAndDefaultsAndCancel()
{
    // Both options on beforehand, so a Cancel that stored anything would show in the checks after
    // the dialog.
    m_project->setOption(Option::mchzall, true);
    m_project->setOption(Option::fgmjfmc, true);
    openOptions([](OptionsDialog* dialog) {
        QCheckBox* byNameAndSize = dialog->checkBox(Option::mcgghzall);
        QCheckBox* byName = dialog->checkBox(Option::mchzall);
        QVERIFY(byName->isChecked());
        // The by-name and by-name-and-size boxes exclude each other: checking one clears the
        // other.
        byNameAndSize->click();
        QVERIFY(byNameAndSize->isChecked());
        QVERIFY(!byName->isChecked());
        byName->click();
        QVERIFY(!byNameAndSize->isChecked());
        // One item of a radio group at a time.
        dialog->radioItem(Option::sgde, 1)->click();
        QVERIFY(!dialog->radioItem(Option::sgde, 0)->isChecked());
        // Defaults reset every control, checked one by one against each definition in
        // Options::all().
        click(dialog, "btndefault");
        for (const OptionDef& def : Options::all())
            QCOMPARE(dialog->controlValue(def.id), def.defaultValue);
        click(dialog, "btncancel");
    });
    // Cancel changed nothing.
    QVERIFY(m_project->option(Option::mchzall));
    QVERIFY(m_project->option(Option::fgmjfmc));
    // mcgghzall was checked only inside the cancelled dialog, so the project still has it off.
    QVERIFY(!m_project->option(Option::mcgghzall));
}

void TestSetupDialogs::columnListShowsColumnsInTheGridAndTheExport()
{
    DetailGrid* grid = window()->detailGrid();
    // The column list in the dialog uses the grid's column numbers as its item rows.
    const int location = grid->tableModel()->columnOfField(QStringLiteral("Wz"));
    const int system = grid->tableModel()->columnOfField(QStringLiteral("Xt"));
    QVERIFY(grid->isColumnHidden(location));
    const int wzField = m_project->detail().requireField(QStringLiteral("Wz"));
    // A hidden column is also left out of the Excel export fields.
    QVERIFY(!ExcelExportActions::exportFields(*grid).contains(wzField));
    openOptions([location, system](OptionsDialog* dialog) {
        QListWidget* list = dialog->columnList();
        QCOMPARE(list->item(location)->text(), QStringLiteral("所在位置"));
        QCOMPARE(list->item(location)->checkState(), Qt::Unchecked);
        // The first column starts checked.
        QCOMPARE(list->item(0)->checkState(), Qt::Checked);
        list->item(location)->setCheckState(Qt::Checked);
        list->item(system)->setCheckState(Qt::Checked);
        dialog->pages()->setCurrentIndex(3);
        grab(dialog, QStringLiteral("options-columns"));
        click(dialog, "btncancel"); // either way the list decides the columns
    });
    // After Cancel both newly checked columns show and Wz is exported.
    QVERIFY(!grid->isColumnHidden(location));
    QVERIFY(!grid->isColumnHidden(system));
    QVERIFY(ExcelExportActions::exportFields(*grid).contains(wzField));
    openOptions([location](OptionsDialog* dialog) {
        QCOMPARE(dialog->columnList()->item(location)->checkState(), Qt::Checked);
        dialog->columnList()->item(location)->setCheckState(Qt::Unchecked);
        // Unchecking and confirming hides the column and drops it from the export again.
        click(dialog, "btnok");
    });
    QVERIFY(grid->isColumnHidden(location));
    QVERIFY(!ExcelExportActions::exportFields(*grid).contains(wzField));
}

void TestSetupDialogs::statisticOptionAddsItsLinesToTheSummary()
{
    addDuctRows();
    // Collects the Zmm value of every row in the summary's view.
    auto summaryNames = [this] {
        QStringList names;
        Table& summary = m_project->summary();
        for (int i = 0; i < summary.viewSize(); ++i)
            names.append(
                summary.viewRow(i).values[summary.requireField(QStringLiteral("Zmm"))].toString());
        return names;
    };
    // With fgzlall off, calculating and summarising leave out the total-weight line.
    m_project->setOption(Option::fgzlall, false);
    QVERIFY(window()->calculation().calculate());
    QVERIFY(window()->calculation().summarize(true));
    QVERIFY(!summaryNames().contains(QStringLiteral("风管类总重量(㎏)")));
    openOptions([](OptionsDialog* dialog) {
        QVERIFY(!dialog->checkBox(Option::fgzlall)->isChecked());
        QVERIFY(!dialog->checkBox(Option::fgzlall)->isHidden());
        dialog->checkBox(Option::fgzlall)->click();
        click(dialog, "btnok");
    });
    // Changing an option blocks summarising until a new calculation has run.
    QVERIFY(!window()->calculation().summarize(true)); // waits for a calculation
    QVERIFY(window()->calculation().calculate());
    QVERIFY(window()->calculation().summarize(true));
    QVERIFY(summaryNames().contains(QStringLiteral("风管类总重量(㎏)")));
}

void TestSetupDialogs::progressModeSwitchAsksAndChangesTheSummaryPage()
{
    addDuctRows();
    SummaryModel* model = window()->summaryPage()->model();
    // Same column index before and after the switch; only its caption changes.
    const int current = model->columnOfField(QStringLiteral("Sl"));
    QCOMPARE(model->headerData(current, Qt::Horizontal).toString(), QStringLiteral("数量"));
    // Scripted for the question asked when progress mode is switched on.
    m_gui.prompter->answerNext(Prompter::Answer::No);
    openOptions([](OptionsDialog* dialog) {
        QVERIFY(!dialog->checkBox(Option::isbfs)->isHidden());
        dialog->checkBox(Option::isbfs)->click();
        click(dialog, "btnok");
    });
    QVERIFY(m_project->option(Option::isbfs));
    // Progress mode moves the summary to its own table, gclhzbfs.
    QCOMPARE(m_project->summary().tableName(), QStringLiteral("gclhzbfs"));
    QCOMPARE(m_gui.prompter->shown.last().title, QStringLiteral("形象进度管理"));
    QVERIFY(m_gui.prompter->shown.last().text.startsWith(
        QStringLiteral("当前汇总表(形象进度表)中没有任何数据")));
    QCOMPARE(model->headerData(current, Qt::Horizontal).toString(), QStringLiteral("当前量"));
    const int total = model->columnOfField(QStringLiteral("Zsl"));
    // The Zsl column shows only in progress mode.
    QVERIFY(!window()->summaryPage()->grid()->isColumnHidden(total));
    // Off again: no question, the plain table and its captions.
    openOptions([](OptionsDialog* dialog) {
        dialog->checkBox(Option::isbfs)->click();
        click(dialog, "btnok");
    });
    QVERIFY(!m_project->option(Option::isbfs));
    QCOMPARE(m_project->summary().tableName(), QStringLiteral("gclhz"));
    QVERIFY(window()->summaryPage()->grid()->isColumnHidden(total));
}

void TestSetupDialogs::parameterDialogOfTheChosenDuctCategory()
{
    addDuctRows();
    // A project without the chosen category: the message and no dialog.
    Table& categories = m_project->categories();
    // Removes the 防排烟风管 category so choosing it finds no parameters.
    QVERIFY(categories.locate(QStringLiteral("Dh"), QStringLiteral("防排烟风管")));
    categories.remove();
    // Button 1 of the window's first button group is the radio for that category.
    auto* smoke = window()->findChild<QButtonGroup*>()->button(1);
    smoke->click();
    QCOMPARE(m_gui.prompter->shown.last().text, QStringLiteral("当前工程量没有参数设置!"));
    // Only the message is shown; nothing changed, so summarising stays allowed.
    QVERIFY(window()->calculation().summaryEnabled());
    // Ctrl+D opens the category of the chosen item.
    window()->findChild<QButtonGroup*>()->button(0)->setChecked(true);
    // Clearing the modified flag lets the check after the dialog show that OK set it.
    m_project->markSaved();
    onNextDialog([this](QDialog* d) {
        auto* dialog = qobject_cast<ParameterDialog*>(d);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("修改参数设置"));
        QCOMPARE(dialog->nameEdit()->text(), QStringLiteral("空调风管"));
        QCOMPARE(dialog->itemModel()->rowCount(), 8);
        DetailGrid* grid = dialog->itemGrid();
        QStringList shown;
        for (int c = 0; c < dialog->itemModel()->columnCount(); ++c) {
            if (!grid->isColumnHidden(c))
                shown.append(dialog->itemModel()->columns()[c].field);
        }
        // Only these seven item fields are visible, in this order.
        QCOMPARE(shown.join(u' '), QStringLiteral("Ggs Fwx Fwd Bwhd Md Zjsl Zjzl"));
        QCOMPARE(dialog->itemModel()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("δ"));
        QVERIFY(!dialog->button(QStringLiteral("btnjsdepend"))->isEnabled());
        grab(dialog, QStringLiteral("parameters"));
        // Enter in the last column of the last item appends an item.
        const int last = dialog->itemModel()->rowCount() - 1;
        // Column 10 is the last item column in this check; Return there adds a ninth item.
        grid->setCurrentIndex(dialog->itemModel()->index(last, 10));
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(dialog->itemModel()->rowCount(), 9);
        QCOMPARE(grid->currentIndex().column(), 0);
        // Fills the new item's first column before it is deleted.
        dialog->itemModel()->setData(dialog->itemModel()->index(8, 0), 2.0);
        // 删除 asks first.
        m_gui.prompter->answerNext(Prompter::Answer::Yes);
        // With Yes scripted the current item goes and the count returns to 8.
        click(dialog, "btndelete");
        QCOMPARE(m_gui.prompter->shown.last().title, QStringLiteral("参数删除"));
        QCOMPARE(m_gui.prompter->shown.last().text, QStringLiteral("确实要删除当前记录吗?"));
        QCOMPARE(dialog->itemModel()->rowCount(), 8);
        click(dialog, "btnok");
    });
    window()->menus().action(ActionId::CategoryParameters)->trigger();
    QVERIFY(m_project->isModified());
    // Changed parameters block summarising until the next calculation.
    QVERIFY(!window()->calculation().summaryEnabled());
}

// The radio group is a view of the document's duct category, both ways.
void TestSetupDialogs::ductCategoryRadiosShowAndSetTheDocuments()
{
    Document& document = *window()->document();
    QButtonGroup* radios = window()->findChild<QButtonGroup*>();
    // The checked radio's id equals the document's duct category number, 0 or 1.
    QCOMPARE(radios->checkedId(), document.ductCategory());
    for (int category : {1, 0, 1}) {
        document.setDuctCategory(category);
        QCOMPARE(radios->checkedId(), category);
    }
    // Checking a radio by code sets the document's category without a click.
    for (int category : {0, 1, 0}) {
        radios->button(category)->setChecked(true);
        QCOMPARE(document.ductCategory(), category);
    }
}

void TestSetupDialogs::parameterDialogRefusesABrokenFormula()
{
    addDuctRows();
    Table& categories = m_project->categories();
    // The 空调风管 category is moved to another class with a matching formula on [gg] and an empty
    // tip, which switches the dialog to show a reference-value column.
    QVERIFY(categories.locate(QStringLiteral("Dh"), QStringLiteral("空调风管")));
    categories.edit();
    categories.setValue(QStringLiteral("Gdlb"), QStringLiteral("其它类"));
    categories.setValue(QStringLiteral("Gdlbxh"), 4);
    categories.setValue(QStringLiteral("Dependgs"), QStringLiteral("[gg]"));
    categories.setValue(QStringLiteral("Dependtip"), QVariant());
    categories.post();
    onNextDialog([this](QDialog* d) {
        auto* dialog = qobject_cast<ParameterDialog*>(d);
        QVERIFY(dialog);
        DetailGrid* grid = dialog->itemGrid();
        // Column 0 is Ggs and column 1 the reference column; only the latter shows while Dependgs
        // is set.
        const int ggs = 0, ggt = 1;
        QVERIFY(grid->isColumnHidden(ggs));
        QVERIFY(!grid->isColumnHidden(ggt));
        QCOMPARE(dialog->itemModel()->headerData(ggt, Qt::Horizontal).toString(),
                 QStringLiteral("参照值"));
        QVERIFY(dialog->button(QStringLiteral("btnjsdepend"))->isEnabled());
        // An item's extension formula with an unknown code is refused with its message.
        const QModelIndex formula = dialog->itemModel()->index(0, 11);
        // An unknown variable makes setData return false and names that variable in the message.
        QVERIFY(!dialog->itemModel()->setData(formula, QStringLiteral("[ZC]*[QQ]")));
        QCOMPARE(m_gui.prompter->shown.last().text, QStringLiteral("未定义的系统变量: [QQ]"));
        QVERIFY(dialog->itemModel()->setData(formula, QStringLiteral("[ZC]*[SL]/1000")));
        // The category's formula as well.
        dialog->extensionEdit()->setFocus();
        // An unbalanced bracket is refused when Return is pressed in the edit, with the text
        // quoted in the message.
        dialog->extensionEdit()->setText(QStringLiteral("[zc]*(2"));
        QTest::keyClick(dialog->extensionEdit(), Qt::Key_Return);
        QCOMPARE(m_gui.prompter->shown.last().text, QStringLiteral("操作错误. “[zc]*(2”"));
        dialog->extensionEdit()->setText(QStringLiteral("[zc]*2"));
        QTest::keyClick(dialog->extensionEdit(), Qt::Key_Return);
        // The calculation and matching dialog: <无> clears the matching formula.
        onNextDialog([](QDialog* sub) {
            auto* box = sub->findChild<QComboBox*>(QStringLiteral("comdependgs"));
            QCOMPARE(box->currentText(), QStringLiteral("规格[GG]"));
            QCOMPARE(sub->findChild<QComboBox*>(QStringLiteral("comjsgs"))->currentText(),
                     QStringLiteral("<无>"));
            // setCurrentIndex does not emit activated, so the signal is emitted by hand to run the
            // same handler a user's pick would.
            box->setCurrentIndex(0);
            emit box->activated(0);
            QCOMPARE(sub->findChild<QLineEdit*>(QStringLiteral("eddependtip"))->text(),
                     QStringLiteral("<无>"));
            click(sub, "btnok");
        });
        click(dialog, "btnjsdepend");
        QVERIFY(dialog->itemGrid()->isColumnHidden(ggt)); // Dependgs empty: supports only
        click(dialog, "btnok");
    });
    // Opens the parameter dialog directly; the lambda above runs inside it.
    window()->showCategoryParameters();
    QVERIFY(categories.locate(QStringLiteral("Dh"), QStringLiteral("空调风管")));
    // The values confirmed in both dialogs are stored on the category row.
    QCOMPARE(categories.value(QStringLiteral("Extgs")).toString(), QStringLiteral("[zc]*2"));
    QVERIFY(categories.value(QStringLiteral("Dependgs")).toString().isEmpty());
    QCOMPARE(categories.value(QStringLiteral("Dependtip")).toString(), QStringLiteral("<无>"));
    QVERIFY(categories.value(QStringLiteral("jsgs")).toString().isEmpty());
}

void TestSetupDialogs::libraryManagerMadeOnFirstUseNeverBesideTheExecutable()
{
    // The library shipped next to the executable; its hash before and after shows the manager
    // never writes to it.
    const QString shipped = QDir(binaryFolder()).filePath(QStringLiteral("lbhd.tvb"));
    const QByteArray before = fileHash(shipped);
    // Under the data folder set in init, which the library manager has not created yet.
    const QString user = m_gui.folder->file(QStringLiteral("data/veltrano/lbhd.tvb"));
    QCOMPARE(CategoryLibrary::defaultUserPath(), user);
    QVERIFY(!QFile::exists(user));
    onNextDialog([this](QDialog* d) {
        auto* dialog = qobject_cast<LibraryDialog*>(d);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("类别代号模板库管理"));
        // In manage mode the add-to button is hidden and the edit button shows.
        QVERIFY(!dialog->button(QStringLiteral("btnaddto"))->isVisible());
        QVERIFY(dialog->button(QStringLiteral("btnedit"))->isVisible());
        QTreeWidget* tree = dialog->tree();
        QTreeWidgetItem* root = tree->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("全部类别"));
        QCOMPARE(root->childCount(), 1);
        QCOMPARE(root->child(0)->text(0), QStringLiteral("通风空调"));
        QCOMPARE(root->child(0)->childCount(), 2);
        tree->expandAll();
        grab(dialog, QStringLiteral("library"));
        // A name node shows its categories only.
        tree->setCurrentItem(root->child(0)->child(1));
        QCOMPARE(dialog->grid()->model()->rowCount(), 1);
        // Deleting asks with its warning; the library keeps the rest.
        dialog->grid()->setCurrentIndex(dialog->grid()->model()->index(0, 0));
        m_gui.prompter->answerNext(Prompter::Answer::Yes);
        click(dialog, "btndelete");
        QVERIFY(m_gui.prompter->shown.last().text.startsWith(
            QStringLiteral("警告:本操作将从模板库中删除编码代号“")));
        QCOMPARE(dialog->grid()->model()->rowCount(), 0);
        // Refresh rebuilds the tree, which now holds one name node under the group.
        click(dialog, "btnrefresh");
        QCOMPARE(tree->topLevelItem(0)->child(0)->childCount(), 1);
        click(dialog, "btnclose");
    });
    // The first Ctrl+L creates the user library file from the shipped one.
    QTest::keyClick(m_gui.window.get(), Qt::Key_L, Qt::ControlModifier);
    QVERIFY(QFile::exists(user));
    QCOMPARE(fileHash(shipped), before);
    // A fresh library opened from the same two paths sees the single remaining category, so the
    // deletion reached the user file.
    CategoryLibrary again(shipped, user);
    SilentPrompter silent;
    again.open(silent);
    QCOMPARE(again.categories().viewSize(), 1);
}

void TestSetupDialogs::savingToTheLibraryRenamesOnConflict()
{
    addDuctRows();
    // The popup command shows the category manager for the active project window.
    window()->menus().action(ActionId::PopupCategoryCodes)->trigger();
    CategoryManager& manager = m_gui.window->setupDialogs().categoryManager();
    QVERIFY(manager.isVisible());
    QCOMPARE(manager.windowTitle(), QStringLiteral("当前工程类别代号标识和管理"));
    grab(&manager, QStringLiteral("category-manager"));
    // The two rows are the project's two categories.
    QCOMPARE(manager.grid()->model()->rowCount(), 2);
    QVERIFY(m_project->categories().locate(QStringLiteral("Dh"), QStringLiteral("空调风管")));
    // Moving to a row by code does not move the manager; updateCurrent refreshes its label from
    // the table's current row.
    manager.updateCurrent();
    QCOMPARE(manager.label()->text(), QStringLiteral("空调风管\n风管类"));
    // Scripted in order: Yes to saving, No to replacing the existing code so a new code is asked
    // for, then k2 as that code.
    m_gui.prompter->answerNext(Prompter::Answer::Yes);
    m_gui.prompter->answerNext(Prompter::Answer::No);
    m_gui.prompter->inputNext(QStringLiteral("k2"));
    click(&manager, "btnsave");
    // Four prompts in this order: the confirmation, the conflict question, the input for a new
    // code and the success message.
    QCOMPARE(m_gui.prompter->texts(),
             (QStringList{QStringLiteral("确实把代号为 空调风管 的类别保存到类别模板库中吗?"),
                          QStringLiteral(
                              "编码代号“空调风管”已经存在！\n选择“是”，该代号将被替换为当前代号；\n"
                              "选择“否”，可以为当前代号重新命名；\n选择“取消”不执行任何操作。"),
                          QStringLiteral("请输入新代号编码(不超过16个字符长):"),
                          QStringLiteral("保存到类别模板库成功!")}));
    CategoryLibrary& library = m_gui.window->setupDialogs().library();
    // The code typed as k2 is stored as K2, next to the library's existing categories, three in
    // all.
    QVERIFY(library.categories().locate(QStringLiteral("Dh"), QStringLiteral("K2")));
    QCOMPARE(library.categories().viewSize(), 3);
    manager.close();
}

void TestSetupDialogs::newCategoryFromTheLibraryAndTagging()
{
    addDuctRows();
    CategoryManager& manager = m_gui.window->setupDialogs().categoryManager();
    // Shows the manager for the active project window without going through a menu.
    manager.showFor(window());
    // Yes: pick "防排烟风管" from the library; it exists, so replace it.
    m_gui.prompter->answerNext(Prompter::Answer::Yes);
    m_gui.prompter->answerNext(Prompter::Answer::Yes);
    onNextDialog([](QDialog* d) {
        auto* dialog = qobject_cast<LibraryDialog*>(d);
        QVERIFY(dialog);
        QVERIFY(dialog->button(QStringLiteral("btnaddto"))->isVisible());
        QVERIFY(!dialog->button(QStringLiteral("btnedit"))->isVisible());
        QAbstractItemModel* model = dialog->grid()->model();
        // Makes the 防排烟风管 row current in the library grid before it is added.
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, 0).data().toString() == QStringLiteral("防排烟风管"))
                dialog->grid()->setCurrentIndex(model->index(r, 0));
        }
        click(dialog, "btnaddto");
    });
    click(&manager, "btnnew");
    QCOMPARE(m_gui.prompter->shown[0].title, QStringLiteral("新建类别"));
    QCOMPARE(m_gui.prompter->shown[1].title, QStringLiteral("增加代号"));
    // The category replaced the existing one with the same code, so the manager still lists two
    // rows.
    QCOMPARE(manager.grid()->model()->rowCount(), 2);
    QCOMPARE(m_project->categories().value(QStringLiteral("Dh")).toString(),
             QStringLiteral("防排烟风管"));
    // Tagging without a selection offers all rows.
    m_gui.prompter->answerNext(Prompter::Answer::Yes);
    // With no selection and Yes scripted, both detail rows are tagged.
    QCOMPARE(manager.tagRows(), 2);
    Table& detail = m_project->detail();
    detail.first();
    QCOMPARE(detail.value(QStringLiteral("Isjs")).toString(), QStringLiteral("防排烟风管"));
    // The tagging is one step: undo gives every row its old code back.
    History& history = window()->document()->history();
    // The tagging of both rows is a single history step.
    QCOMPARE(history.undoText(), QStringLiteral("标识代号"));
    QVERIFY(m_project->isModified());
    window()->undo();
    for (detail.first(); !detail.eof(); detail.next())
        QVERIFY(detail.value(QStringLiteral("Isjs")).toString() != QStringLiteral("防排烟风管"));
    window()->redo();
    detail.first();
    QCOMPARE(detail.value(QStringLiteral("Isjs")).toString(), QStringLiteral("防排烟风管"));
    // No: a category of the user's own; a taken code is refused.
    m_gui.prompter->answerNext(Prompter::Answer::No);
    onNextDialog([this](QDialog* d) {
        auto* dialog = qobject_cast<ParameterDialog*>(d);
        QVERIFY(dialog);
        // The item grid stays disabled until the code is accepted.
        QVERIFY(dialog->codeEdit()->isEnabled());
        QVERIFY(!dialog->itemGrid()->isEnabled());
        // A code already used in the project is refused and the edit is cleared.
        dialog->codeEdit()->setText(QStringLiteral("空调风管"));
        QTest::keyClick(dialog->codeEdit(), Qt::Key_Return);
        QCOMPARE(m_gui.prompter->shown.last().text,
                 QStringLiteral("输入的类别编码代号在当前工程已经存在,请重新输入"));
        QVERIFY(dialog->codeEdit()->text().isEmpty());
        // Typed letters are turned to upper case.
        QTest::keyClicks(dialog->codeEdit(), QStringLiteral("xg"));
        QCOMPARE(dialog->codeEdit()->text(), QStringLiteral("XG"));
        QVERIFY(dialog->itemGrid()->isEnabled());
        QTest::keyClick(dialog->codeEdit(), Qt::Key_Return);
        // Adds one item to the new category before confirming.
        click(dialog, "btnadd");
        QCOMPARE(dialog->itemModel()->rowCount(), 1);
        click(dialog, "btnok");
    });
    click(&manager, "btnnew");
    QVERIFY(m_project->categories().locate(QStringLiteral("Dh"), QStringLiteral("XG")));
    // The new category XG joins the project's two, giving three rows.
    QCOMPARE(manager.grid()->model()->rowCount(), 3);
    manager.close();
}

// Generates main() for this test class; the .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(TestSetupDialogs)
#include "tst_SetupDialogs.moc"
