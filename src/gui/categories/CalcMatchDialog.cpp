/*
 * Builds a dialog with two formula combo boxes and a note field, fills them from the
 * CategorySession's Formula, DependFormula and DependTip fields, and on accept writes the three
 * back and commits the session. Picking a matching entry overwrites the note with that entry's
 * label from FormulaList. When the dialog is not editable, all three controls are disabled and
 * accept closes without touching the session. A Failure while writing rolls the session back, and
 * the dialog still closes as accepted.
 */
#include "gui/categories/CalcMatchDialog.h"

#include "core/Failure.h"
#include "core/calc/CategorySession.h"
#include "core/storage/Columns.h"
#include "gui/categories/FormulaList.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CalcMatchDialog::CalcMatchDialog(CategorySession& session, bool editable, QWidget* parent)
    : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("jsdependform"));
    setWindowTitle(QStringLiteral("计算方式、匹配方式设置"));
    m_calculation = new QComboBox(this);
    m_calculation->setObjectName(QStringLiteral("comjsgs"));
    m_calculation->addItems({QStringLiteral("<无>"), QStringLiteral("周长[ZC]"),
                             QStringLiteral("表面积[BMJ]"), QStringLiteral("截面积[JMJ]"),
                             QStringLiteral("大边(或直径)[DB]"), QStringLiteral("小边[XB]")});
    m_matching = new QComboBox(this);
    m_matching->setObjectName(QStringLiteral("comdependgs"));
    m_matching->addItems({QStringLiteral("<无>"), QStringLiteral("周长[ZC]"),
                          QStringLiteral("截面积[JMJ]"), QStringLiteral("大边(或直径)[DB]"),
                          QStringLiteral("小边[XB]"), QStringLiteral("规格[GG]"),
                          QStringLiteral("规格[A]"), QStringLiteral("规格[B]"),
                          QStringLiteral("规格[C]"), QStringLiteral("数量[SL]")});
    m_tip = new QLineEdit(this);
    m_tip->setObjectName(QStringLiteral("eddependtip"));
    m_tip->setMaxLength(20);

    auto* grid = new QGridLayout(this);
    // Each logical row r uses two grid rows: label and control in row 2r, and the word-wrapped
    // note across both columns in row 2r+1. Rows 0 to 2 therefore fill grid rows 0 to 5.
    auto row = [this, grid](int r, const QString& label, const QString& note, QWidget* control) {
        grid->addWidget(new QLabel(label, this), r * 2, 0);
        grid->addWidget(control, r * 2, 1);
        auto* hint = new QLabel(note, this);
        hint->setWordWrap(true);
        grid->addWidget(hint, r * 2 + 1, 0, 1, 2);
    };
    row(0, QStringLiteral("计算值"), QStringLiteral("(要计算的项,计算后值放在计算结果1中)"),
        m_calculation);
    row(1, QStringLiteral("匹配值"),
        QStringLiteral("(与匹配项列表中第二,三列范围进行匹配的值.计算后匹配值放在计算结果2中"),
        m_matching);
    row(2, QStringLiteral("参照值说明"),
        QStringLiteral("(对匹配项列表中第一列值(参照值)进行说明,计算后参照值将放在计算结果3中)"),
        m_tip);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("btnok"));
    buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btncancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Row 6 is the first grid row after the three label/note pairs, which fill rows 0 to 5.
    grid->addWidget(buttons, 6, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    // The height of 0 is raised to the minimum the layout needs, so only the width of 460 is
    // really chosen here.
    resize(460, 0);

    // Each box is preselected from the stored formula text; FormulaList decides which item matches
    // that text.
    FormulaList::select(*m_calculation, session.text(CategoryColumn::Formula));
    FormulaList::select(*m_matching, session.text(CategoryColumn::DependFormula));
    m_tip->setText(session.text(CategoryColumn::DependTip));
    // activated fires only on a user's choice, not on the programmatic select above. Loading
    // therefore keeps the stored note, and only a new pick replaces it with the label.
    connect(m_matching, &QComboBox::activated, this, [this](int index) {
        m_tip->setText(FormulaList::labelOf(m_matching->itemText(index)));
    });
    // The enabled state doubles as the editable flag that accept() reads later.
    for (QWidget* w : std::initializer_list<QWidget*>{m_calculation, m_matching, m_tip})
        w->setEnabled(editable);
}

void CalcMatchDialog::accept()
{
    // A disabled calculation box means the dialog was opened read-only, so it closes without
    // writing anything.
    if (!m_calculation->isEnabled()) {
        QDialog::accept();
        return;
    }
    try {
        // When selected yields no value, that field is not set and the stored formula stays as it
        // was.
        if (const auto formula = FormulaList::selected(*m_calculation))
            m_session.setField(CategoryColumn::Formula, *formula);
        if (const auto formula = FormulaList::selected(*m_matching))
            m_session.setField(CategoryColumn::DependFormula, *formula);
        // The note is stored trimmed. The 20-character limit applies to the text before trimming.
        m_session.setField(CategoryColumn::DependTip, m_tip->text().trimmed());
        // A Failure from any setField or from commit skips the remaining steps and goes to the
        // catch.
        m_session.commit();
    } catch (const Failure&) {
        m_session.rollBack(); // a refused row drops the change
    }
    // Reached after both a commit and a rollback, so the caller sees Accepted either way.
    QDialog::accept();
}
