/*
 * A modeless tool window that sets one detail column to a given text across the active project
 * window's rows, optionally only where the column's text equals a condition. The field box lists
 * the core's editable columns, with the column name as item data. Choosing a field sets which keys
 * the two text boxes accept, and an event filter on their line edits enforces that. "修改" resolves
 * the target window, commits the grid's pending edit and runs the core's batch edit through
 * runRowCommand; only when that yields a count are the texts moved to the front of their
 * histories. The title states whether all rows or the selection are meant and is refreshed
 * whenever the dialog is activated.
 */
#include "gui/project/BatchEditDialog.h"

#include "core/editing/BatchChanges.h"
#include "core/storage/Columns.h"
#include "core/storage/Project.h"
#include "gui/common/GuiPrompter.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/ProjectView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Makes an editable history box; typed text never becomes an item by itself, only remember adds it
// after a change has run.
QComboBox* historyBox(QWidget* parent, const QString& name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert); // the history grows only when a change runs
    // Leaves room for about 18 characters before the box needs to grow.
    box->setMinimumContentsLength(18);
    return box;
}

} // namespace

// Qt::Tool makes a small window over the frame; it is not modal, so the grid stays usable while it
// is open.
BatchEditDialog::BatchEditDialog(GuiPrompter& prompter, QWidget* frame,
                                 std::function<ProjectView*()> activeView)
    : QDialog(frame, Qt::Tool), m_prompter(prompter), m_activeView(std::move(activeView))
{
    setObjectName(QStringLiteral("batcheditform"));
    setWindowTitle(QStringLiteral("批量修改、替换"));
    setModal(false);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    m_field = new QComboBox(this);
    m_field->setObjectName(QStringLiteral("comfield"));
    // Each item shows the column title and carries the column name, which modify resolves on the
    // table.
    for (const BatchChanges::EditableColumn& column : BatchChanges::editableColumns())
        m_field->addItem(column.title, column.field);
    auto* fieldLabel = new QLabel(QStringLiteral("待修改字段"), this);
    fieldLabel->setBuddy(m_field);
    grid->addWidget(fieldLabel, 0, 0);
    grid->addWidget(m_field, 0, 1);

    m_useCondition = new QCheckBox(QStringLiteral("指定修改条件(&T)"), this);
    m_useCondition->setObjectName(QStringLiteral("chkcondition"));
    grid->addWidget(m_useCondition, 1, 1);

    // The condition row stands above the target row and shows with the check.
    m_conditionRow = new QWidget(this);
    auto* conditionLayout = new QHBoxLayout(m_conditionRow);
    conditionLayout->setContentsMargins(0, 0, 0, 0);
    m_condition = historyBox(m_conditionRow, QStringLiteral("comcondition"));
    auto* conditionLabel = new QLabel(QStringLiteral("字符等于"), this);
    conditionLabel->setObjectName(QStringLiteral("lblcondition"));
    conditionLayout->addWidget(m_condition);
    grid->addWidget(conditionLabel, 2, 0);
    grid->addWidget(m_conditionRow, 2, 1);
    m_conditionRow->setVisible(false);
    conditionLabel->setVisible(false);
    // The layout has a fixed size constraint, so adjustSize is what shrinks or grows the dialog as
    // the condition row appears or hides.
    connect(m_useCondition, &QCheckBox::toggled, this, [this, conditionLabel](bool on) {
        m_conditionRow->setVisible(on);
        conditionLabel->setVisible(on);
        adjustSize();
    });

    m_target = historyBox(this, QStringLiteral("comtarget"));
    auto* targetLabel = new QLabel(QStringLiteral("全部修改为"), this);
    targetLabel->setBuddy(m_target);
    grid->addWidget(targetLabel, 3, 0);
    grid->addWidget(m_target, 3, 1);
    grid->setColumnStretch(1, 1);

    m_modify = new QPushButton(QStringLiteral("修改(&M)"), this);
    m_modify->setObjectName(QStringLiteral("btnmodify"));
    // As the default button, Return in either box runs modify.
    m_modify->setDefault(true);
    m_modify->setAutoDefault(true);
    auto* close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("btnclose"));
    close->setAutoDefault(false);
    connect(m_modify, &QPushButton::clicked, this, &BatchEditDialog::modify);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_modify);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 12);
    layout->setSpacing(12);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The filter sits on the line edits rather than the combo boxes, so it sees each key before
    // the text is inserted and can refuse or replace it.
    for (QComboBox* box : {m_condition, m_target})
        box->lineEdit()->installEventFilter(this);
    connect(m_field, &QComboBox::currentIndexChanged, this, &BatchEditDialog::fieldChanged);
}

void BatchEditDialog::showFor(ProjectView* window)
{
    // Held in a guarded pointer, it becomes null when that window is destroyed, and target then
    // relies on the active view alone.
    m_view = window;
    updateTitle();
    show();
    raise();
    activateWindow();
    m_target->setFocus();
    m_target->lineEdit()->selectAll();
}

ProjectView* BatchEditDialog::target() const
{
    // The frame's active view wins; the window the dialog was shown for serves only when no view
    // is active.
    ProjectView* active = m_activeView ? m_activeView() : nullptr;
    return active ? active : m_view.data();
}

void BatchEditDialog::updateTitle()
{
    ProjectView* window = target();
    // With no window or project the count is 0, giving the all-rows title; 5 selected rows give
    // the title naming 5 records, while 1 still gives the all-rows title.
    const int selected = window && window->project() ? int(window->selectedBookmarks().size()) : 0;
    setWindowTitle(selected < 2 ? QStringLiteral("批量修改、替换(针对工程量明细表中所有记录)")
                                : QStringLiteral("批量修改、替换(针对工程量明细表中选择的 ") +
                                      QString::number(selected) + QStringLiteral(" 条记录)"));
}

bool BatchEditDialog::event(QEvent* event)
{
    // Refreshes on activation because the selection may have changed while the user worked in the
    // grid.
    if (event->type() == QEvent::WindowActivate)
        updateTitle();
    return QDialog::event(event);
}

void BatchEditDialog::fieldChanged()
{
    const QString field = m_field->currentData().toString();
    const bool number = field == columnName(DetailColumn::Multiplier);
    const bool place =
        field == columnName(DetailColumn::Location) || field == columnName(DetailColumn::System);
    // Switching to the multiplier or a place column clears both boxes' history and text, as
    // earlier entries may hold characters the new column refuses.
    if (number || place) {
        for (QComboBox* box : {m_condition, m_target}) {
            box->clear();
            box->clearEditText();
        }
    }
    m_targetKeys = number ? Keys::Digits : place ? Keys::FullWidth : Keys::Any;
    // The condition is compared with stored places, which hold full-width signs.
    m_conditionKeys = m_targetKeys;
}

bool BatchEditDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    // The target box and the condition box each have their own key rule; fieldChanged sets them
    // alike.
    const Keys keys = watched == m_target->lineEdit() ? m_targetKeys : m_conditionKeys;
    const QString text = static_cast<QKeyEvent*>(event)->text();
    // Control characters such as Backspace, Tab and Return, Delete, multi-character text and every
    // key under Keys::Any go through unchanged.
    if (keys == Keys::Any || text.size() != 1 || text[0] < QChar(0x20) || text[0] == QChar(0x7F))
        return QDialog::eventFilter(watched, event);
    const QChar typed = text[0];
    if (keys == Keys::Digits)
        return !(typed.isDigit() && typed.unicode() < 0x80) && typed != QLatin1Char('.');
    const QChar wide = BatchChanges::fullWidthOf(typed);
    // A character with no full-width counterpart is typed as it is.
    if (wide.isNull())
        return QDialog::eventFilter(watched, event);
    // Inserts the wide character in place of the typed one and consumes the original key.
    static_cast<QLineEdit*>(watched)->insert(QString(wide));
    return true;
}

void BatchEditDialog::remember(QComboBox* box, const QString& text)
{
    // Keeps the history unique and newest first: with items "a", "b", "c", remembering "c" gives
    // "c", "a", "b"; matching is exact and case-sensitive.
    const int at = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0)
        box->removeItem(at);
    box->insertItem(0, text);
    box->setCurrentIndex(0);
}

void BatchEditDialog::modify()
{
    ProjectView* window = target();
    if (!window || !window->project() || !window->document() ||
        window->project()->container().isProtected)
        return;
    Table& detail = window->project()->detail();
    // requireField resolves the column name held as item data on the detail table.
    const int field = detail.requireField(m_field->currentData().toString());
    const QString targetText = m_target->currentText();
    const std::optional<QString> condition =
        m_useCondition->isChecked() ? std::optional(m_condition->currentText()) : std::nullopt;
    // The grid's open editor is committed first so its value is in the table before the batch edit
    // reads the rows.
    window->detailGrid()->commitPendingEdit();
    std::optional<int> count;
    window->runRowCommand(
        [&] {
            count = BatchChanges::runBatchEdit(*window->document(), m_prompter,
                                               window->selectedBookmarks(), field, targetText,
                                               condition);
        },
        false);
    // Without a count, neither history changes; a count of zero still updates them.
    if (!count)
        return;
    if (condition)
        remember(m_condition, *condition);
    remember(m_target, targetText);
}
