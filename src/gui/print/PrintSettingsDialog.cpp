/*
 * Builds the print settings form as a four-column grid of numbered rows with 确定 and 取消 below, and
 * moves values between it and a PrintSettings. setSettings fills each widget from a settings
 * value. settings writes each widget back into a copy of the given base and returns it, so fields
 * outside the form pass through unchanged. The organisation box and its checkbox are disabled, so
 * whatever setSettings put in them returns through settings untouched by the user.
 */
#include "gui/print/PrintSettingsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

// A spin box limited to low through high whose value moves only by stepping. Its inner line edit
// is made read-only; if no inner edit is found, the box stays typable.
QSpinBox* arrowsOnly(int low, int high, const QString& name, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(low, high);
    // Arrows only: the text cannot be typed into.
    if (auto* edit = box->findChild<QLineEdit*>())
        edit->setReadOnly(true);
    return box;
}

} // namespace

PrintSettingsDialog::PrintSettingsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("prnsetform"));
    setWindowTitle(QStringLiteral("打印设置"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edgcname"));
    m_compiler = new QLineEdit(this);
    m_compiler->setObjectName(QStringLiteral("edbianzhiren"));
    m_date = new QLineEdit(this);
    m_date->setObjectName(QStringLiteral("edbianzhidate"));
    // The ranges come from PrintSettings. QSpinBox::setValue clamps into the range, so a stored
    // size outside it comes back from settings as the nearest bound.
    m_fontSize = arrowsOnly(PrintSettings::kMinFontSize, PrintSettings::kMaxFontSize,
                            QStringLiteral("edfontsize"), this);
    m_rowHeight = arrowsOnly(PrintSettings::kMinRowHeight, PrintSettings::kMaxRowHeight,
                             QStringLiteral("edrowsize"), this);
    m_organisation = new QLineEdit(this);
    m_organisation->setObjectName(QStringLiteral("edgsname"));
    // Shown greyed so the organisation can be read but not edited here.
    m_organisation->setEnabled(false);
    m_printOrganisation = new QCheckBox(QStringLiteral("在页角显示"), this);
    m_printOrganisation->setObjectName(QStringLiteral("chkprngs"));
    // This default only shows until setSettings replaces it with the stored value.
    m_printOrganisation->setChecked(true);
    m_printOrganisation->setEnabled(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("请设置打印选项."), this), 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("1.工程名称"), this), 1, 0);
    grid->addWidget(m_name, 1, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("2.编 制 人"), this), 2, 0);
    grid->addWidget(m_compiler, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("编制日期"), this), 2, 2);
    grid->addWidget(m_date, 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("3.打印字体"), this), 3, 0);
    grid->addWidget(m_fontSize, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("打印行距"), this), 3, 2);
    grid->addWidget(m_rowHeight, 3, 3);
    grid->addWidget(new QLabel(QStringLiteral("4.编制单位"), this), 4, 0);
    grid->addWidget(m_organisation, 4, 1, 1, 2);
    grid->addWidget(m_printOrganisation, 4, 3);
    m_appendChart = new QCheckBox(QStringLiteral("5.汇总表最后一页附厚度图表(&T)"), this);
    m_appendChart->setObjectName(QStringLiteral("prnthzchart"));
    grid->addWidget(m_appendChart, 5, 0, 1, 4);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定((&O)"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnok"));
    ok->setDefault(true);
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btncancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 6, 0, 1, 4);
    // The size is fixed once, after every row is in place, so later text changes never resize the
    // dialog.
    setFixedSize(sizeHint());
}

// Each widget takes its value from settings. Spin boxes clamp values outside their range.
void PrintSettingsDialog::setSettings(const PrintSettings& settings)
{
    m_name->setText(settings.projectName);
    m_compiler->setText(settings.compiler);
    m_date->setText(settings.compileDate);
    m_fontSize->setValue(settings.fontSize);
    m_rowHeight->setValue(settings.rowHeight);
    m_organisation->setText(settings.organisation);
    m_printOrganisation->setChecked(settings.printOrganisation);
    m_appendChart->setChecked(settings.appendThicknessChart);
}

// base arrives as a copy, so the caller's value is never changed; only the eight fields shown here
// are replaced.
PrintSettings PrintSettingsDialog::settings(PrintSettings base) const
{
    base.projectName = m_name->text();
    base.compiler = m_compiler->text();
    base.compileDate = m_date->text();
    base.fontSize = m_fontSize->value();
    base.rowHeight = m_rowHeight->value();
    base.organisation = m_organisation->text();
    base.printOrganisation = m_printOrganisation->isChecked();
    base.appendThicknessChart = m_appendChart->isChecked();
    return base;
}
