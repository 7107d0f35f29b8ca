#pragma once

#include "core/editing/DetailFilter.h"

#include <QWidget>
#include <array>

class PickLists;
class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QToolButton;

// The filter panel below the detail grid: the header bar, the three field
// choices with their operators, and the four check lists. It only gathers
// the choices; the project window applies them.
class FilterPanel : public QWidget
{
    Q_OBJECT
public:
    explicit FilterPanel(QWidget* parent = nullptr);

    // Refills the four lists from the pick lists; checks of values still listed stay.
    void fill(const PickLists& lists);
    // A value met for the first time in a `tpgcl` column (Wz, Xt, Mc or Bz)
    // joins its list in sort order, unchecked; the other checks stay.
    void addValue(const QString& column, const QString& value);
    // The caption of the empty value, which rows without one are filtered by.
    static const QString& emptyCaption();
    // The choices as they stand (without the selected rows, which the window adds).
    DetailFilter choices() const;
    bool closesAfterFiltering() const;

    QListWidget* list(int index) const { return m_lists[size_t(index)]; } // 0–3
    QComboBox* fieldChoice(int slot) const { return m_fields[size_t(slot)]; }

signals:
    void filterRequested();  // "筛选(&L)"
    void showAllRequested(); // "全显(&A)"
    void refreshRequested(); // "刷新(&R)"
    void closeRequested();   // "关闭(&C)", "×"

private:
    QWidget* buildHeader();
    QWidget* buildColumn(int index);
    void fieldChosen(int slot);
    void updateModes();
    static QStringList checkedItems(const QListWidget* list);
    static void addItem(QListWidget* list, const QString& value, bool checked, int row = -1);

    std::array<QComboBox*, 3> m_fields{};
    std::array<QComboBox*, 2> m_operators{};
    std::array<QListWidget*, 4> m_lists{};
    std::array<QWidget*, 4> m_listButtons{};
    std::array<DetailFilter::Field, 3> m_shown = {DetailFilter::Location, DetailFilter::System,
                                                  DetailFilter::Name};
    QCheckBox* m_reverse = nullptr;
    QCheckBox* m_selected = nullptr;
    QCheckBox* m_autoClose = nullptr;
    QCheckBox* m_remarkOnly = nullptr;
};
