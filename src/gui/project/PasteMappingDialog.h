#pragma once

#include "core/excel/TablePaste.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;

// Asks which detail field each column of rows pasted from a spreadsheet
// fills, over a preview of the rows, when their headings are not ours.
class PasteMappingDialog : public QDialog
{
    Q_OBJECT
public:
    PasteMappingDialog(const TabularText::Rows& rows, const PasteMapping& suggested,
                       QWidget* parent = nullptr);

    PasteMapping mapping() const;
    QComboBox* roleList(int column) const { return m_roleLists.at(column); }
    QCheckBox* headingBox() const { return m_heading; }
    QPushButton* pasteButton() const { return m_paste; }

private:
    QWidget* buildPreview(const TabularText::Rows& rows, const PasteMapping& suggested);
    void updatePasteButton();

    QList<QComboBox*> m_roleLists;
    QCheckBox* m_heading = nullptr;
    QPushButton* m_paste = nullptr;
};
