/*
 * Builds a filter panel with a header bar of options and buttons above four columns. The first
 * three columns each pair a field choice with a check list; the fourth pairs the remark-only box
 * with the remark list. Each list item keeps its raw value in Qt::UserRole. fill() and addValue()
 * keep the items in TextCollation order. choices() reads the checked values, m_shown and the check
 * boxes into a DetailFilter. updateModes() enables the lists to match the remark-only and
 * selected-rows boxes, so it needs both the header and all four columns built first.
 */
#include "gui/project/FilterPanel.h"

#include "core/editing/PickLists.h"
#include "core/storage/Columns.h"
#include "core/storage/TextCollation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These are indexed by column, 0 to 3. Only the first three columns use kFieldTitles.
const char* const kListNames[] = {"lstwz", "lstxt", "lstmc", "lstbz"};
const char16_t* const kListTitles[] = {u"所在位置", u"所在系统", u"名称", u"备注"};
const char16_t* const kFieldTitles[] = {u"主要字段", u"第二字段", u"第三字段"};

QToolButton* smallButton(const QString& text, const QString& hint, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(hint);
    button->setStatusTip(hint);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// The header and the columns are built before updateModes(), which reads m_selected, m_remarkOnly
// and every list and button holder.
FilterPanel::FilterPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("filterpanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(2);
    layout->addWidget(buildHeader());
    auto* columns = new QHBoxLayout();
    columns->setSpacing(6);
    for (int i = 0; i < 4; ++i)
        columns->addWidget(buildColumn(i), 1);
    layout->addLayout(columns, 1);
    updateModes();
}

QWidget* FilterPanel::buildHeader()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("筛选"), bar);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    row->addWidget(title);
    row->addSpacing(12);
    m_reverse = new QCheckBox(QStringLiteral("反向筛选"), bar);
    m_reverse->setObjectName(QStringLiteral("chkreverse"));
    m_selected = new QCheckBox(QStringLiteral("筛选选择的记录"), bar);
    m_selected->setObjectName(QStringLiteral("chkselected"));
    m_autoClose = new QCheckBox(QStringLiteral("筛选后自动关闭"), bar);
    m_autoClose->setObjectName(QStringLiteral("chkautoclose"));
    m_autoClose->setChecked(true);
    for (QCheckBox* box : {m_reverse, m_selected, m_autoClose})
        row->addWidget(box);
    connect(m_selected, &QCheckBox::toggled, this, &FilterPanel::updateModes);
    row->addStretch(1);
    auto button = [&](const char* name, const QString& text, const QString& hint) {
        auto* b = new QPushButton(text, bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setStatusTip(hint);
        row->addWidget(b);
        return b;
    };
    connect(
        button("btnfilter", QStringLiteral("筛选(&L)"), QStringLiteral("筛选符合选择条件的记录")),
        &QPushButton::clicked, this, &FilterPanel::filterRequested);
    connect(button("btnshowall", QStringLiteral("全显(&A)"), QStringLiteral("显示所有记录")),
            &QPushButton::clicked, this, &FilterPanel::showAllRequested);
    connect(button("btnrefresh", QStringLiteral("刷新(&R)"), QStringLiteral("刷新列表框")),
            &QPushButton::clicked, this, &FilterPanel::refreshRequested);
    connect(button("btnclose", QStringLiteral("关闭(&C)"), QStringLiteral("关闭筛选")),
            &QPushButton::clicked, this, &FilterPanel::closeRequested);
    QToolButton* cross = smallButton(QStringLiteral("×"), QStringLiteral("关闭筛选"), bar);
    cross->setObjectName(QStringLiteral("btncross"));
    connect(cross, &QToolButton::clicked, this, &FilterPanel::closeRequested);
    row->addWidget(cross);
    return bar;
}

QWidget* FilterPanel::buildColumn(int index)
{
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* choiceRow = new QHBoxLayout();
    // Columns 0 to 2 get a field choice whose item data is the Field value. Starting at item
    // `index` matches the default m_shown of Location, System, Name.
    if (index < 3) {
        auto* label = new QLabel(QString::fromUtf16(kFieldTitles[index]), column);
        auto* choice = new QComboBox(column);
        choice->setObjectName(QStringLiteral("cmbfield%1").arg(index + 1));
        for (auto field : {DetailFilter::Location, DetailFilter::System, DetailFilter::Name})
            choice->addItem(DetailFilter::fieldLabel(field), int(field));
        choice->setCurrentIndex(index);
        label->setBuddy(choice);
        m_fields[size_t(index)] = choice;
        choiceRow->addWidget(label);
        choiceRow->addWidget(choice, 1);
        // activated is emitted only for a choice the user makes. The setCurrentIndex calls in
        // fieldChosen therefore do not call it again.
        connect(choice, &QComboBox::activated, this, [this, index] { fieldChosen(index); });
        // Two operator boxes sit between the three fields, at slots 1 and 2, stored as
        // m_operators[0] and [1]. Each starts on its second item, Or.
        if (index > 0) {
            auto* op = new QComboBox(column);
            op->setObjectName(QStringLiteral("cmbop%1").arg(index));
            op->addItem(QStringLiteral("与"), int(DetailFilter::Operator::And));
            op->addItem(QStringLiteral("或"), int(DetailFilter::Operator::Or));
            op->setCurrentIndex(1);
            m_operators[size_t(index - 1)] = op;
            choiceRow->addWidget(op);
        }
    } else {
        m_remarkOnly = new QCheckBox(QStringLiteral("只按备注筛选"), column);
        m_remarkOnly->setObjectName(QStringLiteral("chkremark"));
        connect(m_remarkOnly, &QCheckBox::toggled, this, &FilterPanel::updateModes);
        choiceRow->addWidget(m_remarkOnly, 1);
    }
    layout->addLayout(choiceRow);

    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(0);
    titleRow->addWidget(new QLabel(QString::fromUtf16(kListTitles[index]), column), 1);
    auto* buttons = new QWidget(column);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(0);
    QToolButton* clear = smallButton(QStringLiteral("×"), QStringLiteral("全部清除选择"), buttons);
    QToolButton* invert = smallButton(QStringLiteral("←"), QStringLiteral("反向选择"), buttons);
    clear->setObjectName(QStringLiteral("btnclear%1").arg(index + 1));
    invert->setObjectName(QStringLiteral("btninvert%1").arg(index + 1));
    buttonRow->addWidget(clear);
    buttonRow->addWidget(invert);
    titleRow->addWidget(buttons);
    m_listButtons[size_t(index)] = buttons;
    layout->addLayout(titleRow);

    auto* list = new QListWidget(column);
    list->setObjectName(QString::fromLatin1(kListNames[index]));
    list->setAccessibleName(QString::fromUtf16(kListTitles[index]));
    list->setUniformItemSizes(true);
    m_lists[size_t(index)] = list;
    layout->addWidget(list, 1);
    // The clear and invert buttons act on this column's list only. Giving the list as context ends
    // the connection when the list is destroyed.
    connect(clear, &QToolButton::clicked, list, [list] {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(Qt::Unchecked);
    });
    connect(invert, &QToolButton::clicked, list, [list] {
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        }
    });
    return column;
}

// The choices always name three different fields: the one that held the
// field picked here takes the field this one held.
void FilterPanel::fieldChosen(int slot)
{
    DetailFilter swap;
    swap.fields = m_shown;
    swap.chooseField(slot, DetailFilter::Field(m_fields[size_t(slot)]->currentData().toInt()));
    m_shown = swap.fields;
    for (int i = 0; i < 3; ++i)
        m_fields[size_t(i)]->setCurrentIndex(int(m_shown[size_t(i)]));
}

void FilterPanel::updateModes()
{
    // Remark-only mode enables only the fourth list. Selected-rows mode disables all four. Each
    // box is disabled while the other is checked, so at most one of them can be turned on from the
    // panel.
    const bool remarks = m_remarkOnly && m_remarkOnly->isChecked();
    const bool selected = m_selected->isChecked();
    for (int i = 0; i < 3; ++i) {
        m_lists[size_t(i)]->setEnabled(!remarks && !selected);
        m_listButtons[size_t(i)]->setEnabled(!remarks && !selected);
    }
    m_lists[3]->setEnabled(remarks && !selected);
    m_listButtons[3]->setEnabled(remarks && !selected);
    m_selected->setEnabled(!remarks);
    m_remarkOnly->setEnabled(!selected);
}

const QString& FilterPanel::emptyCaption()
{
    static const QString caption = QStringLiteral("(空)");
    return caption;
}

// Each item shows its value, the empty one its caption; the value itself is
// kept in the item's user role, which the filter reads.
void FilterPanel::addItem(QListWidget* list, const QString& value, bool checked, int row)
{
    // The shown text is the caption for an empty value. Only the user role is compared and
    // returned, so the caption never reaches the filter.
    auto* item = new QListWidgetItem(value.isEmpty() ? emptyCaption() : value);
    item->setData(Qt::UserRole, value);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    if (value.isEmpty()) {
        QFont italic = list->font();
        italic.setItalic(true);
        item->setFont(italic);
        item->setToolTip(QStringLiteral("没有填写的记录"));
    }
    // A negative row appends the item; any other row inserts it before that row.
    if (row < 0)
        list->addItem(item);
    else
        list->insertItem(row, item);
}

void FilterPanel::fill(const PickLists& lists)
{
    const QStringList* values[] = {&lists.locations, &lists.systems, &lists.names, &lists.remarks};
    for (int i = 0; i < 4; ++i) {
        QListWidget* list = m_lists[size_t(i)];
        // Checked values are read before clear() and put back by exact match. A checked value
        // missing from the new pick lists loses its check. A value that now differs only in letter
        // case also loses its check.
        const QStringList kept = checkedItems(list);
        const QSet<QString> checked(kept.cbegin(), kept.cend());
        // The copy is sorted, so the PickLists stay as they are.
        QStringList items = *values[i];
        TextCollation::sort(items);
        list->clear();
        for (const QString& text : std::as_const(items))
            addItem(list, text, checked.contains(text));
    }
}

void FilterPanel::addValue(const QString& column, const QString& value)
{
    using C = DetailColumn;
    static const DetailColumn columns[] = {C::Location, C::System, C::Name, C::Remark};
    for (int i = 0; i < 4; ++i) {
        // Column names match without regard to letter case. A column that matches none of the four
        // leaves every list unchanged.
        if (column.compare(columnName(columns[i]), Qt::CaseInsensitive) != 0)
            continue;
        QListWidget* list = m_lists[size_t(i)];
        // the lists hold each value once, letter case ignored, as the pick lists do
        for (int row = 0; row < list->count(); ++row) {
            // The value is already listed when it differs only in letter case, so nothing is
            // added.
            if (list->item(row)
                    ->data(Qt::UserRole)
                    .toString()
                    .compare(value, Qt::CaseInsensitive) == 0)
                return;
        }
        // the list is in sort order: the first item that sorts after the value
        int low = 0;
        // This binary search finds the first item that sorts after the value. For example, with
        // [a, c] and b: middle 1 gives compare(b, c) < 0, so high = 1; middle 0 gives compare(b,
        // a) >= 0, so low = 1; b goes in at row 1. A value that sorts equal to an item goes after
        // it.
        int high = list->count();
        while (low < high) {
            const int middle = (low + high) / 2;
            if (TextCollation::compare(value, list->item(middle)->data(Qt::UserRole).toString()) <
                0)
                high = middle;
            else
                low = middle + 1;
        }
        addItem(list, value, false, low);
    }
}

// Returns the user-role values of the checked items, in list order.
QStringList FilterPanel::checkedItems(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked)
            out.append(list->item(i)->data(Qt::UserRole).toString());
    }
    return out;
}

DetailFilter FilterPanel::choices() const
{
    DetailFilter filter;
    // The fields come from m_shown, not from the combo boxes, which fieldChosen keeps in step with
    // it.
    filter.fields = m_shown;
    for (int i = 0; i < 2; ++i)
        filter.operators[size_t(i)] =
            DetailFilter::Operator(m_operators[size_t(i)]->currentData().toInt());
    filter.locations = checkedItems(m_lists[0]);
    filter.systems = checkedItems(m_lists[1]);
    filter.names = checkedItems(m_lists[2]);
    filter.remarks = checkedItems(m_lists[3]);
    filter.reverse = m_reverse->isChecked();
    filter.remarkOnly = m_remarkOnly->isChecked();
    filter.selectedOnly = m_selected->isChecked();
    return filter;
}

bool FilterPanel::closesAfterFiltering() const
{
    return m_autoClose->isChecked();
}
