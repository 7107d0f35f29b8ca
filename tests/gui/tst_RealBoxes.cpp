// The real boxes of the interaction seam on a real main window, offscreen:
// Enter presses the default button a question names.
#include "GuiFixture.h"
#include "gui/common/MessageBoxPrompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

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

    void questionsOfferTheirDefaultButton_data();
    void questionsOfferTheirDefaultButton();

private:
    GuiFixture<MessageBoxPrompter> m_gui;
};

void TestRealBoxes::init()
{
    QVERIFY(m_gui.start());
    m_gui.prompter->setParentWidget(m_gui.window.get());
}

void TestRealBoxes::cleanup()
{
    m_gui.finish();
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
}

QTEST_MAIN(TestRealBoxes)
#include "tst_RealBoxes.moc"
