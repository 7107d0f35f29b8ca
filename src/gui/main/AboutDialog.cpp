/*
 * Builds a fixed-size dialog with a bold title 8 points larger than the label's default font, the
 * application version read at run time, a wrapped description and one OK button that accepts.
 */
#include "gui/main/AboutDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("关于本软件"));
    auto* title = new QLabel(QStringLiteral("Veltrano"), this);
    title->setObjectName(QStringLiteral("title"));
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);
    title->setFont(big);
    auto* version =
        new QLabel(QStringLiteral("版本 ") + QCoreApplication::applicationVersion(), this);
    version->setObjectName(QStringLiteral("version"));
    auto* text = new QLabel(description(), this);
    text->setObjectName(QStringLiteral("description"));
    text->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(version);
    layout->addSpacing(8);
    layout->addWidget(text);
    layout->addWidget(buttons);
    // The width is fixed at 420 so the wrapped description breaks into lines; SetFixedSize then
    // locks the height to what the layout needs at that width.
    setFixedWidth(420);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Being static, the text can be read without building the dialog.
QString AboutDialog::description()
{
    return QStringLiteral(
        "本软件可从excel工作表中导入风管工程量数据，然后根据设定的参数计算出相应厚度的风管面积。"
        "至少需要导入名称、规格、数量。如果规格列只有一个数据默认为圆形风管、两个数据（如1000*630）"
        "则为方形风管、三个数据则为静压箱。");
}
