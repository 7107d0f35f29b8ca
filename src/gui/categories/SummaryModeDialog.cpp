/*
 * Builds the 汇总方式设置 dialog over a CategorySession: three combo boxes show where the summary's
 * name, size and quantity come from. The boxes are filled from the session's SizeFormula and
 * QuantityFormula fields when the dialog is built. On accept the chosen size and quantity formulas
 * are written back and committed. The name box offers one fixed choice and is never read back. A
 * Failure while writing rolls the session back, and the dialog still closes as accepted.
 */
#include "gui/categories/SummaryModeDialog.h"

#include "core/Failure.h"
#include "core/calc/CategorySession.h"
#include "core/storage/Columns.h"
#include "gui/categories/FormulaList.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

SummaryModeDialog::SummaryModeDialog(CategorySession& session, bool editable, QWidget* parent)
    : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("hzstyleform"));
    setWindowTitle(QStringLiteral("汇总方式设置"));
    // The name box stays a local because it holds only 名称[MC], so accept has nothing to read from
    // it.
    auto* name = new QComboBox(this);
    name->setObjectName(QStringLiteral("comhzmc"));
    name->addItem(QStringLiteral("名称[MC]"));
    name->setCurrentIndex(0);
    m_size = new QComboBox(this);
    m_size->setObjectName(QStringLiteral("comhzgggs"));
    m_size->addItems({QStringLiteral("<无>"), QStringLiteral("规格[GG]"), QStringLiteral("规格[A]"),
                      QStringLiteral("规格[B]"), QStringLiteral("规格[C]"),
                      QStringLiteral("结果1[JG1]"), QStringLiteral("结果2[JG2]"),
                      QStringLiteral("结果3[JG3]")});
    m_quantity = new QComboBox(this);
    m_quantity->setObjectName(QStringLiteral("comhzslgs"));
    m_quantity->addItems({QStringLiteral("数量[SL]"), QStringLiteral("结果1[JG1]"),
                          QStringLiteral("结果2[JG2]"), QStringLiteral("结果3[JG3]"),
                          QStringLiteral("扩展值[KZ]")});

    auto* grid = new QGridLayout(this);
    auto* note = new QLabel(
        QStringLiteral("可通过选择不同的汇总值来源(来自工程量明细表)而得到所需要的不同的汇总结果"),
        this);
    note->setWordWrap(true);
    grid->addWidget(note, 0, 0, 1, 3);
    // Each tuple is label, hint and box. Row r goes to grid row r + 1 because row 0 holds the
    // note, which leaves row 4 free for the buttons.
    const QList<std::tuple<QString, QString, QComboBox*>> rows = {
        {QStringLiteral("汇总名称"), QStringLiteral("(汇总表中 名称 值来源)"), name},
        {QStringLiteral("汇总规格"), QStringLiteral("(汇总表中 规格 值来源)"), m_size},
        {QStringLiteral("汇总数量"), QStringLiteral("(汇总表中 数量 值来源)"), m_quantity}};
    for (int r = 0; r < rows.size(); ++r) {
        grid->addWidget(new QLabel(std::get<0>(rows[r]), this), r + 1, 0);
        grid->addWidget(std::get<2>(rows[r]), r + 1, 1);
        grid->addWidget(new QLabel(std::get<1>(rows[r]), this), r + 1, 2);
    }
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("btnok"));
    buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btncancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 4, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    // The stored fields are read only here, so later changes in the session show only in a dialog
    // built afterwards.
    FormulaList::select(*m_size, session.text(CategoryColumn::SizeFormula));
    FormulaList::select(*m_quantity, session.text(CategoryColumn::QuantityFormula));
    // With editable false all three boxes are disabled; accept tests m_size's enabled state to
    // tell that case.
    for (QComboBox* box : {name, m_size, m_quantity})
        box->setEnabled(editable);
}

void SummaryModeDialog::accept()
{
    // A read-only dialog skips every write but still closes through QDialog::accept.
    if (m_size->isEnabled()) {
        try {
            // An empty optional from FormulaList::selected leaves that field as it was, so each
            // field is written only when the box yields a formula.
            if (const auto formula = FormulaList::selected(*m_size))
                m_session.setField(CategoryColumn::SizeFormula, *formula);
            if (const auto formula = FormulaList::selected(*m_quantity))
                m_session.setField(CategoryColumn::QuantityFormula, *formula);
            m_session.commit();
        } catch (const Failure&) {
            // rollBack runs on a Failure from either setField or commit. The failure is not shown,
            // and the dialog closes as accepted all the same.
            m_session.rollBack();
        }
    }
    QDialog::accept();
}
