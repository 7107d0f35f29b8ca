// The record entry dialog driven by the keyboard on a real main window:
// rows typed and added, checks, full-width characters, Enter and Backspace
// moves, closing, undo, editing, the category choice and the input box.
#include "GuiFixture.h"
#include "core/storage/Document.h"
#include "gui/categories/CategoryManager.h"
#include "gui/common/ActionIds.h"
#include "gui/common/InputBox.h"
#include "gui/common/MessageBoxPrompter.h"
#include "gui/entry/CategoryChoiceDialog.h"
#include "gui/entry/RecordEntryDialog.h"
#include "gui/main/ModelessWindows.h"
#include "gui/project/BatchEditDialog.h"
#include "gui/project/FilterPanel.h"
#include "gui/settings/SetupDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

class TestRecordEntry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void threeRowsTypedByKeyboard();
    void incompleteOrBadRowsAreRefused_data();
    void incompleteOrBadRowsAreRefused();
    void locationAndSystemTakeFullWidthCharacters();
    void enterAndBackspaceMoveBetweenFields();
    void doubleClickTogglesAStop();
    void closingDropsAnEmptyNewRowAndKeepsATypedOne();
    void undoRemovesATypedRow();
    void historyMovesAndSavingStoreTheRowInHand();
    void editingTheCurrentRowChangesOnlyWhatChanged();
    void newValuesJoinTheDropDownsAndPickLists();
    void aNewNameIsGivenItsCategory();
    void aNewNameLeftByMouseIsAskedForWhenTheRowIsAdded();
    void otherOpensTheCategoryChoiceForTheRowBeingEntered();
    void theDialogFollowsTheActiveProject();
    void batchEditAndCategoryWindowCloseTheDialogFirst_data();
    void batchEditAndCategoryWindowCloseTheDialogFirst();
    void batchEditAndCategoryWindowCloseEachOther();
    void inputMethodFollowsTheFields();
    void inputBoxReturnsTheTypedTextOrNothing();

private:
    ProjectWindow* openProject();
    RecordEntryDialog* openEntry(ProjectWindow* window, bool edit = false);
    QWidget* field(EntryField f) const { return m_dialog->fieldWidget(f); }
    QLineEdit* edit(EntryField f) const
    {
        if (auto* combo = qobject_cast<QComboBox*>(field(f)))
            return combo->lineEdit();
        return qobject_cast<QLineEdit*>(field(f));
    }
    EntryField focused() const;
    // Typing as the keyboard does; a Chinese character comes as a key with its text.
    void type(const QString& text)
    {
        for (QChar c : text) {
            QWidget* focus = QApplication::focusWidget();
            if (c.unicode() < 0x80)
                QTest::keyClick(focus, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
        }
    }
    void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
    QStringList column(ProjectWindow* window, const char* name) const
    {
        return m_gui.column(window, name);
    }
    void whenModal(std::function<void(QWidget*)> answer) { m_gui.whenModal(std::move(answer)); }

    GuiFixture<> m_gui;
    RecordEntryDialog* m_dialog = nullptr;
};

void TestRecordEntry::init()
{
    QVERIFY(m_gui.start());
}

void TestRecordEntry::cleanup()
{
    if (m_dialog)
        m_dialog->hide();
    m_dialog = nullptr;
    QVERIFY2(m_gui.finish(), "a question or answer did not go as scripted");
}

ProjectWindow* TestRecordEntry::openProject()
{
    return m_gui.newProject();
}

RecordEntryDialog* TestRecordEntry::openEntry(ProjectWindow* window, bool edit)
{
    QAction* action = window->menus().action(edit ? ActionId::EditRecord : ActionId::AddRecords);
    if (!action->isEnabled())
        return nullptr;
    action->trigger();
    m_dialog = m_gui.window->modelessWindows().existingEntry();
    if (!m_dialog || !QTest::qWaitForWindowActive(m_dialog))
        return nullptr;
    // The window system tells the widgets a little after the window.
    if (!QTest::qWaitFor([this] { return QApplication::activeWindow() == m_dialog; }))
        return nullptr;
    return m_dialog;
}

EntryField TestRecordEntry::focused() const
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return EntryField::Quantity;
    for (const EntryFieldDef& d : RecordEntry::fields()) {
        if (field(d.field) == focus || edit(d.field) == focus)
            return d.field;
    }
    return EntryField::Quantity; // never focused: stands for "none of them"
}

// Name, Enter, size, Enter, quantity, Enter, and Enter on "增加(&A)":
// three rows, the name, location and system copied, the size and the
// remark not, each row one step of the history.
void TestRecordEntry::threeRowsTypedByKeyboard()
{
    ProjectWindow* window = openProject();
    QVERIFY(openEntry(window));
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("工程量输入"));
    QVERIFY(m_dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!m_dialog->isModal());
    QCOMPARE(focused(), EntryField::Name);

    // The first row also has a location, a system and a remark, given by mouse.
    for (auto [f, text] :
         {std::pair{EntryField::Location, "一层"}, std::pair{EntryField::System, "送风"},
          std::pair{EntryField::Remark, "备"}}) {
        QTest::mouseClick(edit(f), Qt::LeftButton);
        type(QString::fromUtf8(text));
    }
    QTest::mouseClick(edit(EntryField::Name), Qt::LeftButton);
    edit(EntryField::Name)->clear();
    type(QStringLiteral("空调风管"));
    press(Qt::Key_Return);
    QCOMPARE(focused(), EntryField::Size);

    const QStringList sizes = {QStringLiteral("1000*630"), QStringLiteral("800x400"),
                               QStringLiteral("500")};
    const QStringList quantities = {QStringLiteral("(5+6)*8"), QStringLiteral("12"),
                                    QStringLiteral("3.5")};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(focused(), EntryField::Size);
        type(sizes[i]);
        press(Qt::Key_Return);
        QCOMPARE(focused(), EntryField::Expression);
        type(quantities[i]);
        press(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), field(EntryField::Add));
        press(Qt::Key_Return);
    }
    QCOMPARE(column(window, "Mc"), QStringList(3, QStringLiteral("空调风管")));
    QCOMPARE(column(window, "Gg"), (QStringList{QStringLiteral("1000*630"),
                                                QStringLiteral("800X400"), QStringLiteral("500")}));
    QCOMPARE(column(window, "Slmx"), quantities);
    QCOMPARE(column(window, "sl"),
             (QStringList{QStringLiteral("88"), QStringLiteral("12"), QStringLiteral("3.5")}));
    QCOMPARE(column(window, "Wz"), QStringList(3, QStringLiteral("一层")));
    QCOMPARE(column(window, "Xt"), QStringList(3, QStringLiteral("送风")));
    QCOMPARE(column(window, "Bz"), (QStringList{QStringLiteral("备"), QString(), QString()}));
    QCOMPARE(column(window, "Cs"), QStringList(3, QStringLiteral("1")));
    History& history = window->document()->history();
    QCOMPARE(history.count(), 3);
    QCOMPARE(history.undoText(), QStringLiteral("增加记录"));
    // The next row waits with the copies; nothing of it is stored.
    QCOMPARE(edit(EntryField::Name)->text(), QStringLiteral("空调风管"));
    QCOMPARE(edit(EntryField::Size)->text(), QString());
    QCOMPARE(window->rowCount(), 3);
    QVERIFY(m_gui.prompter->shown.isEmpty());
}

void TestRecordEntry::incompleteOrBadRowsAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message"); // empty: the row is stored
    const int info = int(Prompter::Icon::Information);
    const int error = int(Prompter::Icon::Error);
    QTest::newRow("no name, no size") << ""
                                      << ""
                                      << "5" << info << "计算"
                                      << "数据输入不全!";
    QTest::newRow("no expression") << "空调风管"
                                   << "500"
                                   << " " << info << "计算"
                                   << "数据输入不全!";
    QTest::newRow("bad expression") << "空调风管"
                                    << "500"
                                    << "5+" << error << ""
                                    << "表达式错误. “5+”";
    QTest::newRow("unknown word") << "空调风管"
                                  << "500"
                                  << "5*ABC" << error << ""
                                  << "";
    QTest::newRow("name without size") << "空调风管"
                                       << ""
                                       << "2" << 0 << ""
                                       << "";
}

// "增加(&A)" refuses a row without a name and a size or without an expression,
// and one whose expression does not evaluate, with the evaluator's message;
// nothing is stored and what was typed stays.
void TestRecordEntry::incompleteOrBadRowsAreRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, size);
    QFETCH(QString, expression);
    QFETCH(int, icon);
    QFETCH(QString, title);
    QFETCH(QString, message);
    ProjectWindow* window = openProject();
    QVERIFY(openEntry(window));
    edit(EntryField::Name)->setText(name);
    edit(EntryField::Size)->setText(size);
    edit(EntryField::Expression)->setText(expression);
    QTest::mouseClick(static_cast<QPushButton*>(field(EntryField::Add)), Qt::LeftButton);
    if (icon == 0) {
        QCOMPARE(window->rowCount(), 1);
        QVERIFY(m_gui.prompter->shown.isEmpty());
        return;
    }
    QCOMPARE(window->rowCount(), 0);
    QCOMPARE(window->document()->history().count(), 0);
    QCOMPARE(m_gui.prompter->shown.size(), 1);
    QCOMPARE(int(m_gui.prompter->shown[0].icon), icon);
    QCOMPARE(m_gui.prompter->shown[0].title, title);
    if (!message.isEmpty())
        QCOMPARE(m_gui.prompter->shown[0].text, message);
    else
        QVERIFY(m_gui.prompter->shown[0].text.endsWith(QStringLiteral("“5*ABC”")));
    QCOMPARE(edit(EntryField::Expression)->text(), expression);
    // Closing keeps the dialog open with the row as typed, after the same message.
    m_gui.prompter->shown.clear();
    if (!expression.trimmed().isEmpty()) {
        m_dialog->close();
        QVERIFY(m_dialog->isVisible());
        QCOMPARE(m_gui.prompter->shown.size(), 1);
        QCOMPARE(window->rowCount(), 0);
    }
}

// Each of the 21 characters typed into the location or the system becomes its
// full-width form; the size keeps them as typed.
void TestRecordEntry::locationAndSystemTakeFullWidthCharacters()
{
    ProjectWindow* window = openProject();
    QVERIFY(openEntry(window));
    const QString half = QStringLiteral("<>?+-=\\!%&()[]{};,:./");
    const QString full = QStringLiteral("＜＞？＋－＝＼！％＆（）［］｛｝；，：。／");
    QCOMPARE(half.size(), 21);
    for (EntryField f : {EntryField::Location, EntryField::System}) {
        QTest::mouseClick(edit(f), Qt::LeftButton);
        edit(f)->clear();
        for (int i = 0; i < half.size(); ++i) {
            type(half.mid(i, 1));
            QCOMPARE(edit(f)->text().right(1), full.mid(i, 1));
        }
        QCOMPARE(edit(f)->text(), full);
        type(QStringLiteral("b1"));
        QCOMPARE(edit(f)->text(), full + QStringLiteral("B1"));
    }
    QTest::mouseClick(edit(EntryField::Size), Qt::LeftButton);
    type(QStringLiteral("(a)/2"));
    QCOMPARE(edit(EntryField::Size)->text(), QStringLiteral("(A)/2"));
}

void TestRecordEntry::enterAndBackspaceMoveBetweenFields()
{
    ProjectWindow* window = openProject();
    QVERIFY(openEntry(window));
    // Enter in an empty name or size goes nowhere.
    press(Qt::Key_Return);
    QCOMPARE(focused(), EntryField::Name);
    type(QStringLiteral("静压箱"));
    press(Qt::Key_Return);
    QCOMPARE(focused(), EntryField::Size);
    press(Qt::Key_Return);
    QCOMPARE(focused(), EntryField::Size);
    // Backspace in an empty field goes back, from the remark to the name.
    QTest::mouseClick(edit(EntryField::Remark), Qt::LeftButton);
    const EntryField back[] = {EntryField::System, EntryField::Location, EntryField::Expression,
                               EntryField::Size, EntryField::Name};
    for (EntryField expected : back) {
        press(Qt::Key_Backspace);
        QCOMPARE(focused(), expected);
    }
    // In the name it deletes as usual.
    press(Qt::Key_End);
    press(Qt::Key_Backspace);
    QCOMPARE(focused(), EntryField::Name);
    QCOMPARE(edit(EntryField::Name)->text(), QStringLiteral("静压"));
    // Tab walks every shown field, stop or not; Enter keeps to the stops.
    type(QStringLiteral("箱"));
    for (EntryField next : {EntryField::Size, EntryField::Expression, EntryField::Location,
                            EntryField::System, EntryField::Remark}) {
        press(Qt::Key_Tab);
        QCOMPARE(focused(), next);
    }
    press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), field(EntryField::Add));
    QCOMPARE(window->rowCount(), 0);
}

// Double-clicking a field flips its stop; the name's first click keeps it
// without one, as it starts without a stop although its option is on.
void TestRecordEntry::doubleClickTogglesAStop()
{
    ProjectWindow* window = openProject();
    QVERIFY(openEntry(window));
    RecordEntry& entry = m_dialog->entry();
    QVERIFY(!entry.stops(EntryField::Location));
    const QColor before = edit(EntryField::Location)->palette().color(QPalette::Base);
    QTest::mouseDClick(edit(EntryField::Location), Qt::LeftButton);
    QVERIFY(entry.stops(EntryField::Location));
    QVERIFY(edit(EntryField::Location)->palette().color(QPalette::Base) != before);
    QCOMPARE(edit(EntryField::Location)->palette().color(QPalette::Base),
             edit(EntryField::Size)->palette().color(QPalette::Base));
    QTest::mouseClick(edit(EntryField::Expression), Qt::LeftButton);
    type(QStringLiteral("1"));
    press(Qt::Key_Tab);
    QCOMPARE(focused(), EntryField::Location);

    QVERIFY(!entry.stops(EntryField::Name));
    QTest::mouseDClick(edit(EntryField::Name), Qt::LeftButton);
    QVERIFY(!entry.stops(EntryField::Name));
    QTest::mouseDClick(edit(EntryField::Name), Qt::LeftButton);
    QVERIFY(entry.stops(EntryField::Name));
}

// Closing with the new row that "增加(&A)" left without a quantity leaves no
// row; a row typed in full is stored on closing; the window refreshes.
void TestRecordEntry::closingDropsAnEmptyNewRowAndKeepsATypedOne()
{
    ProjectWindow* window = openProject();
    QVERIFY(openEntry(window));
    type(QStringLiteral("复合风管"));
    press(Qt::Key_Return);
    type(QStringLiteral("500"));
    press(Qt::Key_Return);
    type(QStringLiteral("2"));
    press(Qt::Key_Return);
    press(Qt::Key_Return); // 增加
    QCOMPARE(window->rowCount(), 1);
    type(QStringLiteral("630")); // a size but no quantity
    QTest::mouseClick(
        static_cast<QPushButton*>(m_dialog->findChild<QPushButton*>(QStringLiteral("btnclose"))),
        Qt::LeftButton);
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(window->rowCount(), 1);
    QCOMPARE(window->document()->history().count(), 1);

    QVERIFY(openEntry(window));
    type(QStringLiteral("静压箱"));
    edit(EntryField::Expression)->setText(QStringLiteral("4"));
    m_dialog->close();
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(column(window, "Mc"),
             (QStringList{QStringLiteral("复合风管"), QStringLiteral("静压箱")}));
    QCOMPARE(window->document()->history().count(), 2);
}

void TestRecordEntry::undoRemovesATypedRow()
{
    ProjectWindow* window = openProject();
    QVERIFY(openEntry(window));
    for (const char* size : {"500", "630"}) {
        edit(EntryField::Name)->setText(QStringLiteral("空调风管"));
        edit(EntryField::Size)->setText(QString::fromLatin1(size));
        edit(EntryField::Expression)->setText(QStringLiteral("1"));
        QTest::mouseClick(static_cast<QPushButton*>(field(EntryField::Add)), Qt::LeftButton);
    }
    QCOMPARE(column(window, "Gg"), (QStringList{QStringLiteral("500"), QStringLiteral("630")}));
    QVERIFY(window->project()->isModified());
    window->menus().action(ActionId::Undo)->trigger();
    QCOMPARE(column(window, "Gg"), QStringList{QStringLiteral("500")});
    window->menus().action(ActionId::Undo)->trigger();
    QCOMPARE(window->rowCount(), 0);
    QVERIFY(!window->project()->isModified());
    window->menus().action(ActionId::Redo)->trigger();
    QCOMPARE(column(window, "Gg"), QStringList{QStringLiteral("500")});
}

// What is typed in the dialog is stored as its own step before the history
// moves or the project is saved, so undo takes it back and redo brings it
// again; the dialog stays open. A row that cannot be stored stops the move.
void TestRecordEntry::historyMovesAndSavingStoreTheRowInHand()
{
    ProjectWindow* window = openProject();
    QVERIFY(openEntry(window));
    auto typeRow = [&](const char* size, const char* quantity) {
        edit(EntryField::Name)->setText(QStringLiteral("空调风管"));
        edit(EntryField::Size)->setText(QString::fromLatin1(size));
        edit(EntryField::Expression)->setText(QString::fromLatin1(quantity));
    };
    QAction* undo = window->menus().action(ActionId::Undo);
    QAction* redo = window->menus().action(ActionId::Redo);

    typeRow("500", "2");
    window->undo();
    QCOMPARE(window->rowCount(), 0);
    QVERIFY(!window->project()->isModified());
    QCOMPARE(window->document()->history().redoText(), QStringLiteral("增加记录"));
    redo->trigger();
    QCOMPARE(column(window, "Gg"), QStringList{QStringLiteral("500")});
    QVERIFY(m_dialog->isVisible());

    // A row being edited: the change is its own step.
    typeRow("630", "3");
    QTest::mouseClick(static_cast<QPushButton*>(field(EntryField::Add)), Qt::LeftButton);
    window->detailGrid()->setCurrentIndex(window->detailGrid()->model()->index(0, 3));
    QVERIFY(openEntry(window, true));
    edit(EntryField::Size)->setText(QStringLiteral("800"));
    undo->trigger();
    QCOMPARE(column(window, "Gg"), (QStringList{QStringLiteral("500"), QStringLiteral("630")}));
    redo->trigger();
    QCOMPARE(column(window, "Gg"), (QStringList{QStringLiteral("800"), QStringLiteral("630")}));

    // Saving stores the row in hand and leaves the dialog where it was.
    QVERIFY(openEntry(window));
    typeRow("320", "4");
    m_gui.prompter->chooseNext(m_gui.folder->file(QStringLiteral("saved.Vlt")));
    m_gui.window->saveProject();
    QCOMPARE(column(window, "Gg"),
             (QStringList{QStringLiteral("800"), QStringLiteral("630"), QStringLiteral("320")}));
    QVERIFY(!window->project()->isModified());
    QVERIFY(m_dialog->isVisible());

    // A wrong expression is refused, and the history stays where it was.
    typeRow("250", "(5+6*8");
    const int steps = window->document()->history().index();
    const qsizetype messages = m_gui.prompter->shown.size();
    undo->trigger();
    QCOMPARE(m_gui.prompter->shown.size(), messages + 1);
    QCOMPARE(m_gui.prompter->shown.last().text, QStringLiteral("操作错误. “(5+6*8”"));
    QCOMPARE(window->document()->history().index(), steps);
    QCOMPARE(window->rowCount(), 3);
    QCOMPARE(edit(EntryField::Expression)->text(), QStringLiteral("(5+6*8"));
}

// "编辑记录(&E)" opens on the current row; closing without a change leaves the
// project unmodified, a change is one step "修改记录" of that row only.
void TestRecordEntry::editingTheCurrentRowChangesOnlyWhatChanged()
{
    QList<GuiFixture<>::Row> rows;
    for (const char* name : {"甲", "乙", "丙"})
        rows.append({{"Mc", QString::fromUtf8(name)},
                     {"Gg", QStringLiteral("500")},
                     {"Slmx", QStringLiteral("2")}});
    ProjectWindow* window = m_gui.newProject(rows);
    Table& detail = window->project()->detail();
    detail.setCurrentIndex(1);
    QVERIFY(openEntry(window, true));
    QCOMPARE(edit(EntryField::Name)->text(), QStringLiteral("乙"));
    QCOMPARE(edit(EntryField::Multiplier)->text(), QStringLiteral("1"));
    m_dialog->close();
    QVERIFY(!m_dialog->isVisible());
    QVERIFY(!window->project()->isModified());

    QVERIFY(openEntry(window, true));
    QTest::mouseClick(edit(EntryField::Size), Qt::LeftButton);
    edit(EntryField::Size)->clear();
    type(QStringLiteral("800*400"));
    // The navigator moves on: the change is stored, the next row shown.
    QTest::mouseClick(m_dialog->findChild<QWidget*>(QStringLiteral("navnext")), Qt::LeftButton);
    QCOMPARE(edit(EntryField::Name)->text(), QStringLiteral("丙"));
    QCOMPARE(column(window, "Gg"), (QStringList{QStringLiteral("500"), QStringLiteral("800*400"),
                                                QStringLiteral("500")}));
    QCOMPARE(window->document()->history().undoText(), QStringLiteral("修改记录"));
    // The navigator's cancel takes back what was typed since.
    edit(EntryField::Size)->setText(QStringLiteral("1"));
    m_dialog->entry().setText(EntryField::Size, QStringLiteral("1"));
    QTest::mouseClick(m_dialog->findChild<QWidget*>(QStringLiteral("navcancel")), Qt::LeftButton);
    QCOMPARE(edit(EntryField::Size)->text(), QStringLiteral("500"));
    m_dialog->close();
    QCOMPARE(window->document()->history().count(), 1);
    QVERIFY(window->project()->isModified());
}

// A value typed for the first time is at the top of its drop-down next time,
// in the window's pick list and in the open filter panel's list.
void TestRecordEntry::newValuesJoinTheDropDownsAndPickLists()
{
    ProjectWindow* window = openProject();
    m_gui.action(window, ActionId::Filter)->trigger();
    QListWidget* panelLocations = window->filterPanel()->list(0);
    QCOMPARE(panelLocations->count(), 0);
    QVERIFY(openEntry(window));
    QCOMPARE(window->pickLists().entryNames.last(), QStringLiteral("其他..."));
    QTest::mouseClick(edit(EntryField::Location), Qt::LeftButton);
    type(QStringLiteral("地下室"));
    QTest::mouseClick(edit(EntryField::Size), Qt::LeftButton);
    auto* location = static_cast<QComboBox*>(field(EntryField::Location));
    QCOMPARE(location->itemText(0), QStringLiteral("地下室"));
    QCOMPARE(window->pickLists().locations.value(0), QStringLiteral("地下室"));
    QCOMPARE(panelLocations->count(), 1);
    QCOMPARE(panelLocations->item(0)->text(), QStringLiteral("地下室"));
    m_dialog->close();
    QVERIFY(openEntry(window));
    QCOMPARE(static_cast<QComboBox*>(field(EntryField::Location))->itemText(0),
             QStringLiteral("地下室"));
}

// Enter on a name that is not in the list opens the category choice; the name
// lands in the row being entered, a category other than "无" in `prjparam`.
void TestRecordEntry::aNewNameIsGivenItsCategory()
{
    ProjectWindow* window = openProject();
    QVERIFY(openEntry(window));
    type(QStringLiteral("消声器"));
    whenModal([](QWidget* modal) {
        auto* choice = qobject_cast<CategoryChoiceDialog*>(modal);
        QVERIFY(choice);
        QCOMPARE(choice->windowTitle(), QStringLiteral("请选择工程量名称及其类别对应关系"));
        QCOMPARE(choice->nameField()->text(), QStringLiteral("消声器"));
        QCOMPARE(choice->categoryList()->currentText(), QStringLiteral("无"));
        QCOMPARE(choice->categoryList()->count(), 12);
        // the name box holds the focus for its line edit
        QTRY_COMPARE(QApplication::focusWidget(), choice->nameBox());
        QCOMPARE(choice->nameField()->selectedText(), QStringLiteral("消声器"));
        choice->categoryList()->setCurrentText(QStringLiteral("静压箱"));
        QTest::keyClick(choice->nameField(), Qt::Key_Return);
    });
    press(Qt::Key_Return);
    QTRY_COMPARE(focused(), EntryField::Size);
    QCOMPARE(edit(EntryField::Name)->text(), QStringLiteral("消声器"));
    QCOMPARE(static_cast<QComboBox*>(field(EntryField::Name))->itemText(0),
             QStringLiteral("消声器"));
    Table& params = window->project()->params();
    QVERIFY(params.locate(QStringLiteral("data"), QStringLiteral("消声器")));
    QCOMPARE(params.value(QStringLiteral("name")).toString(), QStringLiteral("静压箱"));

    // "无" changes no parameter; the chosen name is the row's.
    edit(EntryField::Name)->clear();
    QTest::mouseClick(edit(EntryField::Name), Qt::LeftButton);
    type(QStringLiteral("风阀"));
    whenModal([](QWidget* modal) {
        auto* choice = qobject_cast<CategoryChoiceDialog*>(modal);
        QVERIFY(choice);
        choice->nameField()->setText(QStringLiteral("防火阀"));
        choice->findChild<QPushButton*>(QStringLiteral("btnok"))->click();
    });
    press(Qt::Key_Return);
    QTRY_COMPARE(focused(), EntryField::Size);
    QVERIFY(!params.locate(QStringLiteral("data"), QStringLiteral("防火阀")));
    type(QStringLiteral("500"));
    edit(EntryField::Expression)->setText(QStringLiteral("1"));
    QTest::mouseClick(static_cast<QPushButton*>(field(EntryField::Add)), Qt::LeftButton);
    QCOMPARE(column(window, "Mc"), QStringList{QStringLiteral("防火阀")});
}

// Clicking elsewhere does not make a typed name a listed one: the category
// choice comes when the row is added, and cancelling it adds nothing.
void TestRecordEntry::aNewNameLeftByMouseIsAskedForWhenTheRowIsAdded()
{
    ProjectWindow* window = openProject();
    QVERIFY(openEntry(window));
    type(QStringLiteral("消声器"));
    QTest::mouseClick(edit(EntryField::Size), Qt::LeftButton);
    QTRY_COMPARE(focused(), EntryField::Size);
    auto* names = static_cast<QComboBox*>(field(EntryField::Name));
    QCOMPARE(names->findText(QStringLiteral("消声器")), -1);
    QCOMPARE(edit(EntryField::Name)->text(), QStringLiteral("消声器"));
    type(QStringLiteral("500"));
    edit(EntryField::Expression)->setText(QStringLiteral("1"));

    auto* add = static_cast<QPushButton*>(field(EntryField::Add));
    whenModal([](QWidget* modal) {
        auto* choice = qobject_cast<CategoryChoiceDialog*>(modal);
        QVERIFY(choice);
        QCOMPARE(choice->nameField()->text(), QStringLiteral("消声器"));
        choice->reject();
    });
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(column(window, "Mc"), QStringList());

    whenModal([](QWidget* modal) {
        auto* choice = qobject_cast<CategoryChoiceDialog*>(modal);
        QVERIFY(choice);
        choice->categoryList()->setCurrentText(QStringLiteral("静压箱"));
        QTest::keyClick(choice->nameField(), Qt::Key_Return);
    });
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(column(window, "Mc"), QStringList{QStringLiteral("消声器")});
    QCOMPARE(column(window, "Gg"), QStringList{QStringLiteral("500")});
    Table& params = window->project()->params();
    QVERIFY(params.locate(QStringLiteral("data"), QStringLiteral("消声器")));
}

// "其他..." after a row was added: the new row's name is the one chosen, the
// row added before keeps its own, and the size takes the focus.
void TestRecordEntry::otherOpensTheCategoryChoiceForTheRowBeingEntered()
{
    ProjectWindow* window = openProject();
    QVERIFY(openEntry(window));
    edit(EntryField::Name)->setText(QStringLiteral("静压箱"));
    edit(EntryField::Size)->setText(QStringLiteral("500"));
    edit(EntryField::Expression)->setText(QStringLiteral("1"));
    QTest::mouseClick(static_cast<QPushButton*>(field(EntryField::Add)), Qt::LeftButton);
    auto* name = static_cast<QComboBox*>(field(EntryField::Name));
    QCOMPARE(name->itemText(name->count() - 1), QStringLiteral("其他..."));
    bool answered = false;
    whenModal([&answered](QWidget* modal) {
        answered = true;
        auto* choice = qobject_cast<CategoryChoiceDialog*>(modal);
        QVERIFY(choice);
        QCOMPARE(choice->nameField()->text(), QString());
        QTest::keyClicks(choice->nameField(), QStringLiteral("FK-1"));
        QTest::keyClick(choice->nameField(), Qt::Key_Return);
    });
    emit name->textActivated(QStringLiteral("其他..."));
    QTRY_VERIFY(answered);
    QTRY_COMPARE(focused(), EntryField::Size);
    QCOMPARE(edit(EntryField::Name)->text(), QStringLiteral("FK-1"));
    QCOMPARE(window->project()->params().locate(QStringLiteral("data"), QStringLiteral("FK-1")),
             false);
    type(QStringLiteral("320"));
    edit(EntryField::Expression)->setText(QStringLiteral("2"));
    QTest::mouseClick(static_cast<QPushButton*>(field(EntryField::Add)), Qt::LeftButton);
    QCOMPARE(column(window, "Mc"), (QStringList{QStringLiteral("静压箱"), QStringLiteral("FK-1")}));
    // Auto-completion of the size is off until its box is checked.
    auto* size = static_cast<QComboBox*>(field(EntryField::Size));
    QVERIFY(!size->completer());
    m_dialog->findChild<QCheckBox*>(QStringLiteral("chkautocomplete"))->setChecked(true);
    QVERIFY(size->completer());
}

void TestRecordEntry::theDialogFollowsTheActiveProject()
{
    ProjectWindow* first = openProject();
    Table& detail = first->project()->detail();
    detail.append();
    detail.setValue(QStringLiteral("Wz"), QStringLiteral("一层"));
    detail.post();
    first->rebuildPickLists();
    first->project()->markSaved();
    ProjectWindow* second = openProject();
    QVERIFY(openEntry(second));
    auto* location = static_cast<QComboBox*>(field(EntryField::Location));
    QCOMPARE(location->count(), 0);
    auto* sub = qobject_cast<QMdiSubWindow*>(first->parentWidget());
    QVERIFY(sub);
    m_gui.window->findChild<QMdiArea*>()->setActiveSubWindow(sub);
    QTRY_COMPARE(m_dialog->boundWindow(), first);
    QCOMPARE(location->itemText(0), QStringLiteral("一层"));
    edit(EntryField::Name)->setText(QStringLiteral("空调风管"));
    edit(EntryField::Size)->setText(QStringLiteral("500"));
    edit(EntryField::Expression)->setText(QStringLiteral("1"));
    QTest::mouseClick(static_cast<QPushButton*>(field(EntryField::Add)), Qt::LeftButton);
    QCOMPARE(first->rowCount(), 2);
    QCOMPARE(second->rowCount(), 0);
}

// The name takes Chinese input, the size and the expression Latin;
// the switch is asked for only when the wanted state differs.
// The batch-edit dialog and the category management window change many rows:
// the entry dialog closes first, storing its row as closing it by hand does.
// A wrong expression keeps it open, and the other window does not open.
void TestRecordEntry::batchEditAndCategoryWindowCloseTheDialogFirst_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("opens");
    for (const char* command : {"mainbatchedit", "popmensetlb"}) {
        const QByteArray name(command);
        QTest::newRow(name + " after a good row") << QString::fromLatin1(command) << "4" << true;
        QTest::newRow(name + " after a wrong expression")
            << QString::fromLatin1(command) << "(5+6*8" << false;
    }
}

void TestRecordEntry::batchEditAndCategoryWindowCloseTheDialogFirst()
{
    QFETCH(QString, command);
    QFETCH(QString, expression);
    QFETCH(bool, opens);
    ProjectWindow* window = m_gui.newProject(
        {{{"Mc", QStringLiteral("风管")}, {"Gg", QStringLiteral("500")}, {"Slmx", 1}}});
    QVERIFY(openEntry(window));
    edit(EntryField::Name)->setText(QStringLiteral("静压箱"));
    edit(EntryField::Size)->setText(QStringLiteral("630"));
    edit(EntryField::Expression)->setText(expression);
    const qsizetype messages = m_gui.prompter->shown.size();
    window->menus().action(command)->trigger();
    QWidget* other = command == QLatin1String("mainbatchedit")
                         ? static_cast<QWidget*>(&m_gui.window->modelessWindows().batchEdit())
                         : &m_gui.window->setupDialogs().categoryManager();
    QCOMPARE(other->isVisible(), opens);
    QCOMPARE(m_dialog->isVisible(), !opens);
    QCOMPARE(window->rowCount(), opens ? 2 : 1);
    if (opens) {
        QCOMPARE(m_gui.prompter->shown.size(), messages);
        QCOMPARE(column(window, "Mc").last(), QStringLiteral("静压箱"));
    } else {
        QCOMPARE(m_gui.prompter->shown.size(), messages + 1);
        QCOMPARE(m_gui.prompter->shown.last().text, QStringLiteral("操作错误. “(5+6*8”"));
        QCOMPARE(edit(EntryField::Expression)->text(), expression);
    }
    other->hide();
}

void TestRecordEntry::batchEditAndCategoryWindowCloseEachOther()
{
    ProjectWindow* window = m_gui.newProject(
        {{{"Mc", QStringLiteral("风管")}, {"Gg", QStringLiteral("500")}, {"Slmx", 1}}});
    QAction* batchEdit = window->menus().action(ActionId::BatchEdit);
    QAction* manage = window->menus().action(ActionId::PopupCategoryCodes);
    QWidget* batch = &m_gui.window->modelessWindows().batchEdit();
    QWidget* manager = &m_gui.window->setupDialogs().categoryManager();
    const struct
    {
        QAction* command;
        QWidget* opened;
        QWidget* closed;
    } steps[] = {{batchEdit, batch, manager},
                 {manage, manager, batch},
                 {batchEdit, batch, manager},
                 {manage, manager, batch}};
    for (const auto& step : steps) {
        step.command->trigger();
        QVERIFY(step.opened->isVisible());
        QVERIFY(!step.closed->isVisible());
    }
    // Neither closes the entry dialog's own opening.
    QVERIFY(openEntry(window));
    QVERIFY(manager->isVisible());
    manager->hide();
}

void TestRecordEntry::inputMethodFollowsTheFields()
{
    ProjectWindow* window = openProject();
    QVERIFY(openEntry(window));
    QVERIFY(m_dialog->inputMethodOn());
    const int switches = m_dialog->inputMethodSwitches();
    QVERIFY(field(EntryField::Size)->inputMethodHints() & Qt::ImhPreferLatin);
    QVERIFY(!(field(EntryField::Location)->inputMethodHints() & Qt::ImhPreferLatin));
    type(QStringLiteral("空调风管"));
    press(Qt::Key_Return);
    QVERIFY(!m_dialog->inputMethodOn());
    press(Qt::Key_Return); // stays in the empty size
    type(QStringLiteral("5"));
    press(Qt::Key_Return); // to the expression: still off
    QCOMPARE(m_dialog->inputMethodSwitches(), switches + 1);
    QTest::mouseClick(edit(EntryField::Location), Qt::LeftButton);
    QVERIFY(m_dialog->inputMethodOn());
    QCOMPARE(m_dialog->inputMethodSwitches(), switches + 2);
}

void TestRecordEntry::inputBoxReturnsTheTypedTextOrNothing()
{
    MessageBoxPrompter prompter(m_gui.window.get());
    whenModal([](QWidget* modal) {
        auto* box = qobject_cast<InputBox*>(modal);
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("工程量倍数"));
        QCOMPARE(box->field()->selectedText(), QStringLiteral("1"));
        QCOMPARE(box->findChild<QPushButton*>(QStringLiteral("btnok"))->toolTip(),
                 QStringLiteral("确定操作"));
        QTest::keyClicks(box->field(), QStringLiteral("2.5"));
        QTest::keyClick(box->field(), Qt::Key_Return);
    });
    QCOMPARE(prompter.input(QStringLiteral("工程量倍数"), QStringLiteral("请输入倍数:"),
                            QStringLiteral("1")),
             std::optional<QString>(QStringLiteral("2.5")));
    whenModal([](QWidget* modal) {
        auto* box = qobject_cast<InputBox*>(modal);
        QVERIFY(box);
        QCOMPARE(box->field()->echoMode(), QLineEdit::Password);
        QCOMPARE(box->findChild<QPushButton*>(QStringLiteral("btncancel"))->toolTip(),
                 QStringLiteral("取消操作"));
        QTest::keyClicks(box->field(), QStringLiteral("x"));
        box->findChild<QPushButton*>(QStringLiteral("btncancel"))->click();
    });
    QCOMPARE(InputBox::ask(m_gui.window.get(), QStringLiteral("口令"), QStringLiteral("口令"),
                           QString(), true),
             std::nullopt);
}

QTEST_MAIN(TestRecordEntry)
#include "tst_RecordEntry.moc"
