// The progress window redraws at most every 50 ms: the last step is still
// shown, and a cancel is still noticed.
#include "gui/common/ProgressWindow.h"

#include <QProgressDialog>
#include <QTest>

class TestProgressWindow : public QObject
{
    Q_OBJECT

private slots:
    void lastStepShownAndCancelNoticed();
};

void TestProgressWindow::lastStepShownAndCancelNoticed()
{
    QWidget parent;
    parent.show();
    ProgressWindow window(&parent);
    window.start(QStringLiteral("正在计算..."), 100000);
    auto* dialog = parent.findChild<QProgressDialog*>();
    QVERIFY(dialog);
    for (int i = 0; i < 100000; ++i)
        QVERIFY(!window.step());
    QCOMPARE(dialog->value(), 100000);

    window.start(QStringLiteral("正在汇总..."), 1000);
    dialog = parent.findChild<QProgressDialog*>();
    QVERIFY(dialog);
    QVERIFY(!window.step());
    dialog->cancel();
    QVERIFY(window.step()); // seen at once, redrawn or not
    window.finish();
    QVERIFY(!parent.findChild<QProgressDialog*>());
}

QTEST_MAIN(TestProgressWindow)
#include "tst_ProgressWindow.moc"
