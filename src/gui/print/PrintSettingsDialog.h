#pragma once

#include "core/reports/PrintSettings.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QSpinBox;

// "打印设置" (Tprnsetform): the project's print settings; the font size and
// the row height move by the arrows only, within their ranges.
class PrintSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PrintSettingsDialog(QWidget* parent = nullptr);

    void setSettings(const PrintSettings& settings);
    // The dialog's values over `base` (the fields it does not show stay).
    PrintSettings settings(PrintSettings base) const;

private:
    QLineEdit* m_name = nullptr;
    QLineEdit* m_compiler = nullptr;
    QLineEdit* m_date = nullptr;
    QSpinBox* m_fontSize = nullptr;
    QSpinBox* m_rowHeight = nullptr;
    QLineEdit* m_organisation = nullptr;
    QCheckBox* m_printOrganisation = nullptr;
    QCheckBox* m_appendChart = nullptr;
};
