/*
 * Builds three combo boxes of sort fields plus sort, cancel-sort and close buttons. Picking a
 * field enables the next box in turn, and order() turns the three column names into one order
 * through DetailSort::orderOf. Sorting and cancelling hand an order to the setter the window
 * installed. Sorting closes the dialog only when the setter accepts, while cancelling hands over
 * the input order and always closes.
 */
#include "gui/project/SortDialog.h"

#include "core/editing/DetailSort.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

SortDialog::SortDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("pxform"));
    setWindowTitle(QStringLiteral("排序"));
    auto* form = new QFormLayout();
    const QString labels[] = {QStringLiteral("主要字段:"), QStringLiteral("次要字段:"),
                              QStringLiteral("第三字段:")};
    for (int i = 0; i < 3; ++i) {
        auto* box = new QComboBox(this);
        box->setObjectName(QStringLiteral("cmbpx%1").arg(i + 1));
        box->setMinimumWidth(160);
        if (i > 0)
            box->addItem(QStringLiteral("<无>"), QString());
        for (const auto& [label, column] : DetailSort::dialogFields())
            box->addItem(label, column);
        // The first box starts with no choice (index -1), so sorting stays disabled until a field
        // is picked; the others start on "<无>", whose data is an empty string.
        box->setCurrentIndex(i == 0 ? -1 : 0);
        connect(box, &QComboBox::currentIndexChanged, this, &SortDialog::updateStates);
        m_choices[i] = box;
        form->addRow(labels[i], box);
    }
    m_sort = new QPushButton(QStringLiteral("排序(&P)"), this);
    m_sort->setObjectName(QStringLiteral("btnsort"));
    m_sort->setDefault(true);
    auto* cancelSort = new QPushButton(QStringLiteral("取消排序"), this);
    cancelSort->setObjectName(QStringLiteral("btncancelsort"));
    auto* close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("btnclose"));
    connect(m_sort, &QPushButton::clicked, this, &SortDialog::sortClicked);
    connect(cancelSort, &QPushButton::clicked, this, &SortDialog::cancelSortClicked);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    for (QPushButton* b : {m_sort, cancelSort, close})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    updateStates();
}

QString SortDialog::order() const
{
    auto column = [this](int i) {
        // An unchosen first box gives an empty name, the same as "<无>" gives in the other two.
        return m_choices[i]->currentIndex() < 0 ? QString()
                                                : m_choices[i]->currentData().toString();
    };
    return DetailSort::orderOf(column(0), column(1), column(2));
}

// The second choice once a first is chosen, the third once the second names a field.
void SortDialog::updateStates()
{
    const bool first = m_choices[0]->currentIndex() >= 0;
    const bool second = first && !m_choices[1]->currentData().toString().isEmpty();
    m_choices[1]->setEnabled(first);
    m_choices[2]->setEnabled(second);
    m_sort->setEnabled(first);
}

void SortDialog::sortClicked()
{
    // With no setter installed, or when the setter refuses, the dialog stays open.
    if (m_setOrder && m_setOrder(order()))
        accept();
}

void SortDialog::cancelSortClicked()
{
    if (m_setOrder)
        m_setOrder(DetailSort::byInput);
    // Closes even when no setter is installed, unlike sortClicked.
    accept();
}
