/*
 * Shows a fixed, read-only note about the program's default data in a resizable dialog. lines()
 * supplies the text line by line, and the constructor joins the lines with newlines into a plain
 * text editor above a single Close button.
 */
#include "gui/categories/DataNotesDialog.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Each entry is one displayed line, not one note: the long notes are split over several entries,
// and the empty strings become blank lines between the numbered notes once joined.
QStringList DataNotesDialog::lines()
{
    return {
        QString(),
        QStringLiteral("程序提供的全部默认数据，仅供参考！用户可自行修改。其中："),
        QString(),
        QStringLiteral("  1、风管壁厚、水管支架数量、重量参考规范GB50243-2002及北京1996概算定额空"),
        QStringLiteral("调管道安装一节编制，用户可自行修改；"),
        QString(),
        QStringLiteral("  2、风管支架数量、重量参考规范GB50243-2002及实际经验编制。因不同风管制作"),
        QStringLiteral(
            "方式的不同所消耗的型钢量差别很大，所以程序计算出的风管支架重量仅为安装风管"),
        QStringLiteral("所需的型钢量，不包括风管制作、阀部件及静压箱安装所需型钢量；"),
        QString(),
        QStringLiteral("  3、复合风管支架数量、重量参考规范GB50243-2002无机玻璃钢风管及北京2001预"),
        QStringLiteral("算定额编制。"),
        QString(),
        QStringLiteral("  4、计算出风管、水管重量均为铁皮或管道的理论重量，未考虑损耗；")};
}

DataNotesDialog::DataNotesDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("declareform"));
    setWindowTitle(QStringLiteral("程序默认数据说明"));
    auto* text = new QPlainTextEdit(lines().join(QLatin1Char('\n')), this);
    text->setObjectName(QStringLiteral("memo"));
    text->setReadOnly(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭(&C)"));
    // Close is the only button and it emits rejected, so the dialog always ends with Rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text, 1);
    layout->addWidget(buttons);
    resize(560, 320);
}
