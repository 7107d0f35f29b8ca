// The real boxes of the interaction seam on a real main window, offscreen:
// every box opens over the window that asked (a modal dialog, the stay-on-top
// entry dialog) rather than the frame, and Enter on a question that destroys
// answers 否.
#include "GuiFixture.h"
#include "core/storage/CategoryLibrary.h"
#include "core/storage/Table.h"
#include "gui/categories/LibraryDialog.h"
#include "gui/common/ActionIds.h"
#include "gui/common/CheckListDialog.h"
#include "gui/common/MessageBoxPrompter.h"
#include "gui/entry/RecordEntryDialog.h"
#include "gui/main/ModelessWindows.h"
#include "gui/settings/SetupDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

// Runs `work` on the next modal window other than `besides` once it shows,
// from the event loop of the box's own exec(). A box that `work` left open
// is closed so that the test goes on to report.
void onNextBox(QWidget* besides, std::function<void(QWidget*)> work)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, besides, work = std::move(work)] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || box == besides || !box->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        QPointer<QWidget> shown = box;
        work(box);
        if (auto* dialog = qobject_cast<QDialog*>(shown.data()); dialog && dialog->isVisible())
            dialog->reject();
    });
    poll->start();
}

// What a box showed when it came up.
struct SeenBox
{
    QPointer<QWidget> parent;
    QString title;
    QString text;
    QString defaultButton;
};

SeenBox seen(QWidget* box)
{
    SeenBox s{box->parentWidget(), box->windowTitle(), QString(), QString()};
    if (auto* message = qobject_cast<QMessageBox*>(box)) {
        s.text = message->text();
        if (QPushButton* button = message->defaultButton())
            s.defaultButton = button->text();
    }
    return s;
}

} // namespace

class TestRealBoxes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void boxesOpenOverTheWindowThatAsked_data();
    void boxesOpenOverTheWindowThatAsked();
    void aWrongQuantityIsReportedOverTheEntryDialog();
    void enterOnTheLibraryDeleteQuestionDeletesNothing();
    void questionsOfferTheirDefaultButton_data();
    void questionsOfferTheirDefaultButton();
    void listsOfCheckBoxesAnswerWithTheTickedLines();
    void aDamagedLibraryIsRebuiltFromTheManagerOnYes();

private:
    RecordEntryDialog* openEntry(ProjectWindow* window);
    static void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

    GuiFixture<MessageBoxPrompter> m_gui;
};

void TestRealBoxes::init()
{
    // the category library of this user lives in the test's folder
    QVERIFY(m_gui.start(QSize(1000, 700), [](const TestFolder& folder) {
        qputenv("XDG_DATA_HOME", folder.file(QStringLiteral("data")).toUtf8());
    }));
    m_gui.prompter->setParentWidget(m_gui.window.get());
}

void TestRealBoxes::cleanup()
{
    if (RecordEntryDialog* entry = m_gui.window->modelessWindows().existingEntry())
        entry->hide();
    m_gui.finish();
}

RecordEntryDialog* TestRealBoxes::openEntry(ProjectWindow* window)
{
    window->menus().action(ActionId::AddRecords)->trigger();
    RecordEntryDialog* entry = m_gui.window->modelessWindows().existingEntry();
    if (!entry || !QTest::qWaitForWindowActive(entry))
        return nullptr;
    // The window system tells the widgets a little after the window.
    if (!QTest::qWaitFor([entry] { return QApplication::activeWindow() == entry; }))
        return nullptr;
    return entry;
}

void TestRealBoxes::boxesOpenOverTheWindowThatAsked_data()
{
    QTest::addColumn<QString>("active"); // the window active when the box is asked for
    QTest::addColumn<QString>("box");
    const char* windows[] = {"frame", "modal dialog", "stay-on-top dialog", "window of no frame"};
    const char* boxes[] = {"message",   "question",   "input",   "secret",
                           "save file", "open files", "progress"};
    for (const char* window : windows) {
        for (const char* box : boxes)
            QTest::addRow("%s, %s", window, box)
                << QString::fromLatin1(window) << QString::fromLatin1(box);
    }
}

// The box's parent is the modal dialog or the active window of the frame's
// own; a window that is not the frame's leaves the box with the frame.
void TestRealBoxes::boxesOpenOverTheWindowThatAsked()
{
    QFETCH(QString, active);
    QFETCH(QString, box);
    QWidget* frame = m_gui.window.get();
    std::unique_ptr<QWidget> other;
    if (active == QLatin1String("modal dialog")) {
        auto* dialog = new QDialog(frame);
        dialog->setModal(true);
        other.reset(dialog);
    } else if (active == QLatin1String("stay-on-top dialog")) {
        other = std::make_unique<QDialog>(frame, Qt::Dialog | Qt::WindowStaysOnTopHint);
    } else if (active == QLatin1String("window of no frame")) {
        other = std::make_unique<QWidget>();
    }
    QWidget* expected = frame;
    if (other) {
        other->resize(200, 100);
        other->show();
        other->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(other.get()));
        QTRY_COMPARE(QApplication::activeWindow(), other.get());
        if (active != QLatin1String("window of no frame"))
            expected = other.get();
    } else {
        QCOMPARE(QApplication::activeWindow(), frame);
    }

    const QString title = QStringLiteral("标题");
    MessageBoxPrompter& prompter = *m_gui.prompter;
    SeenBox shown;
    if (box == QLatin1String("progress")) {
        const std::unique_ptr<Progress> progress = prompter.createProgress();
        progress->start(QStringLiteral("正在计算..."), 10);
        QProgressDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = expected->findChild<QProgressDialog*>()) != nullptr);
        QTRY_VERIFY(dialog->isVisible());
        shown = seen(dialog);
        progress->finish();
        QCOMPARE(shown.title, QStringLiteral("Veltrano"));
    } else {
        bool came = false;
        onNextBox(QApplication::activeModalWidget(), [&](QWidget* w) {
            came = true;
            shown = seen(w);
        });
        if (box == QLatin1String("message"))
            prompter.warn(title, QStringLiteral("文字"));
        else if (box == QLatin1String("question"))
            QCOMPARE(prompter.ask(Prompter::Icon::Question, title, QStringLiteral("文字"),
                                  Prompter::YesButton | Prompter::NoButton),
                     Prompter::Answer::No);
        else if (box == QLatin1String("input"))
            QCOMPARE(prompter.input(title, QStringLiteral("文字"), QString()), std::nullopt);
        else if (box == QLatin1String("secret"))
            QCOMPARE(prompter.inputSecret(title, QStringLiteral("文字")), std::nullopt);
        else if (box == QLatin1String("save file"))
            QCOMPARE(
                prompter.chooseSaveFile(title, QStringLiteral("工程文件(*.Vlt)|*.Vlt"), QString()),
                std::nullopt);
        else
            QCOMPARE(prompter.chooseOpenFiles(title, QStringLiteral("工程文件(*.Vlt)|*.Vlt")),
                     QStringList());
        QVERIFY(came);
        QCOMPARE(shown.title, title);
    }
    QCOMPARE(shown.parent.data(), expected);
}

// "(5+6*8" and Enter on "增加(&A)": the error opens over the stay-on-top
// entry dialog, and after it the next Enter is the dialog's again, not the grid's.
void TestRealBoxes::aWrongQuantityIsReportedOverTheEntryDialog()
{
    ProjectWindow* window = m_gui.newProject();
    QVERIFY(window);
    RecordEntryDialog* entry = openEntry(window);
    QVERIFY(entry);
    auto* name = static_cast<QComboBox*>(entry->fieldWidget(EntryField::Name));
    auto* size = static_cast<QComboBox*>(entry->fieldWidget(EntryField::Size));
    name->lineEdit()->setText(QStringLiteral("空调风管"));
    size->lineEdit()->setText(QStringLiteral("500"));
    auto* expression = qobject_cast<QLineEdit*>(entry->fieldWidget(EntryField::Expression));
    QVERIFY(expression);
    QTest::mouseClick(expression, Qt::LeftButton);
    QTest::keyClicks(expression, QStringLiteral("(5+6*8"));
    press(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), entry->fieldWidget(EntryField::Add));

    const QString message = QStringLiteral("操作错误. “(5+6*8”");
    for (int enter = 0; enter < 2; ++enter) {
        SeenBox shown;
        onNextBox(nullptr, [&shown](QWidget* box) {
            shown = seen(box);
            QTest::keyClick(box, Qt::Key_Return);
        });
        press(Qt::Key_Return);
        QCOMPARE(shown.parent.data(), entry);
        QCOMPARE(shown.title, QStringLiteral("Veltrano"));
        QCOMPARE(shown.text, message);
        QCOMPARE(window->rowCount(), 0);
        QCOMPARE(expression->text(), QStringLiteral("(5+6*8"));
        // The focus is back in the entry dialog for the next Enter.
        QTRY_COMPARE(QApplication::activeWindow(), entry);
        QVERIFY(entry->isAncestorOf(QApplication::focusWidget()));
    }
    QCOMPARE(window->rowCount(), 0);
}

// Enter on the library's delete question answers 否: the category stays, in
// the dialog and in the library's file.
void TestRealBoxes::enterOnTheLibraryDeleteQuestionDeletesNothing()
{
    int before = -1;
    SeenBox shown;
    QString code;
    m_gui.whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<LibraryDialog*>(modal);
        QVERIFY(dialog);
        QAbstractItemModel* model = dialog->grid()->model();
        before = model->rowCount();
        QVERIFY(before > 0);
        dialog->grid()->setCurrentIndex(model->index(0, 0));
        code = model->index(0, 0).data().toString();
        onNextBox(dialog, [&shown](QWidget* box) {
            shown = seen(box);
            QTest::keyClick(box, Qt::Key_Return);
        });
        dialog->button(QStringLiteral("btndelete"))->click();
        QVERIFY(!shown.text.isEmpty());
        QCOMPARE(model->rowCount(), before);
        QCOMPARE(shown.parent.data(), dialog);
        dialog->button(QStringLiteral("btnclose"))->click();
    });
    QTest::keyClick(m_gui.window.get(), Qt::Key_L, Qt::ControlModifier);
    QVERIFY(before > 0);
    QCOMPARE(shown.title, QStringLiteral("删除"));
    QCOMPARE(shown.text, QStringLiteral("警告:本操作将从模板库中删除编码代号“") + code +
                             QStringLiteral("”和此代号的匹配项列表,且不可恢复，确实要删除吗?"));
    QCOMPARE(shown.defaultButton, QStringLiteral("否(&N)"));
    CategoryLibrary& library = m_gui.window->setupDialogs().library();
    QCOMPARE(library.categories().viewSize(), before);
    CategoryLibrary reread(QDir(binaryFolder()).filePath(CategoryLibrary::fileName()),
                           CategoryLibrary::defaultUserPath());
    SilentPrompter silent;
    reread.open(silent);
    QCOMPARE(reread.categories().viewSize(), before);
}

void TestRealBoxes::questionsOfferTheirDefaultButton_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("offered");           // -1: none given
    QTest::addColumn<QString>("defaultButton"); // empty: the box's own choice
    QTest::addColumn<int>("answer");            // what Enter answers
    const int yesNo = Prompter::YesButton | Prompter::NoButton;
    const int yesNoCancel = yesNo | Prompter::CancelButton;
    QTest::newRow("yes/no, none given") << yesNo << -1 << "" << int(Prompter::Answer::Yes);
    QTest::newRow("yes/no, no") << yesNo << int(Prompter::Answer::No) << "否(&N)"
                                << int(Prompter::Answer::No);
    QTest::newRow("yes/no/cancel, no")
        << yesNoCancel << int(Prompter::Answer::No) << "否(&N)" << int(Prompter::Answer::No);
    QTest::newRow("yes/no/cancel, cancel")
        << yesNoCancel << int(Prompter::Answer::Cancel) << "取消" << int(Prompter::Answer::Cancel);
    QTest::newRow("ok, no: not offered")
        << int(Prompter::OkButton) << int(Prompter::Answer::No) << "" << int(Prompter::Answer::Ok);
}

// Enter presses the default button the question asked for, or the box's own
// choice when it names none or one the box does not have.
void TestRealBoxes::questionsOfferTheirDefaultButton()
{
    QFETCH(int, buttons);
    QFETCH(int, offered);
    QFETCH(QString, defaultButton);
    QFETCH(int, answer);
    SeenBox shown;
    onNextBox(nullptr, [&shown](QWidget* box) {
        shown = seen(box);
        QTest::keyClick(box, Qt::Key_Return);
    });
    const std::optional<Prompter::Answer> given =
        offered < 0 ? std::nullopt : std::optional(Prompter::Answer(offered));
    const Prompter::Answer got = m_gui.prompter->ask(
        Prompter::Icon::Warning, QStringLiteral("删除"), QStringLiteral("问题"), buttons, given);
    QCOMPARE(shown.defaultButton, defaultButton);
    QCOMPARE(int(got), answer);
    QCOMPARE(shown.parent.data(), m_gui.window.get());
    // The frame has the keyboard again.
    QTRY_COMPARE(QApplication::activeWindow(), m_gui.window.get());
}

// The recovery's question is a list of check boxes over the window that asked: Space
// unticks a line, Enter confirms the ticked ones, Escape cancels.
void TestRealBoxes::listsOfCheckBoxesAnswerWithTheTickedLines()
{
    const QList<Prompter::Choice> choices = {{QStringLiteral("a.Vlt"), true},
                                             {QStringLiteral("b.Vlt"), true},
                                             {QStringLiteral("c.Vlt"), false}};
    QStringList lines;
    QPointer<QWidget> parent;
    onNextBox(nullptr, [&](QWidget* box) {
        auto* dialog = qobject_cast<CheckListDialog*>(box);
        QVERIFY(dialog);
        parent = dialog->parentWidget();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("安全恢复"));
        for (int i = 0; i < dialog->list()->count(); ++i)
            lines.append(dialog->list()->item(i)->text());
        dialog->list()->setFocus();
        dialog->list()->setCurrentRow(1);
        QTest::keyClick(dialog->list(), Qt::Key_Space);
        QTest::keyClick(dialog->list(), Qt::Key_Return);
    });
    const auto ticked =
        m_gui.prompter->chooseItems(QStringLiteral("安全恢复"), QStringLiteral("问题"), choices);
    QCOMPARE(lines, (QStringList{QStringLiteral("a.Vlt"), QStringLiteral("b.Vlt"),
                                 QStringLiteral("c.Vlt")}));
    QCOMPARE(parent.data(), m_gui.window.get());
    QVERIFY(ticked.has_value());
    QCOMPARE(*ticked, QList<int>{0});

    onNextBox(nullptr, [](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
    QVERIFY(!m_gui.prompter->chooseItems(QString(), QStringLiteral("问题"), choices).has_value());
}

// An empty library file opened the manager on a new, empty database. The manager asks
// to rebuild it; 是 keeps the empty file under another name and shows the shipped
// categories.
void TestRealBoxes::aDamagedLibraryIsRebuiltFromTheManagerOnYes()
{
    const QString library = CategoryLibrary::defaultUserPath();
    QVERIFY(QDir().mkpath(QFileInfo(library).path()));
    QVERIFY(QFile(library).open(QIODevice::WriteOnly));
    SeenBox question;
    int shownCategories = -1;
    onNextBox(nullptr, [&](QWidget* box) {
        question = seen(box);
        onNextBox(box, [&](QWidget* manager) {
            if (auto* dialog = qobject_cast<LibraryDialog*>(manager))
                shownCategories = dialog->grid()->model()->rowCount();
        });
        auto* message = qobject_cast<QMessageBox*>(box);
        QVERIFY(message);
        message->button(QMessageBox::Yes)->click();
    });
    QTest::keyClick(m_gui.window.get(), Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(question.title, QStringLiteral("类别代号模板库"));
    QCOMPARE(question.text, CategoryLibrary::rebuildQuestion());
    QCOMPARE(shownCategories, 2);
    const QStringList kept =
        QFileInfo(library).dir().entryList({QStringLiteral("lbhd.tvb.damaged-*")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(QFileInfo(QFileInfo(library).dir().filePath(kept.first())).size(), 0);
}

QTEST_MAIN(TestRealBoxes)
#include "tst_RealBoxes.moc"
