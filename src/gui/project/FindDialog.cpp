/*
 * Runs a non-modal find-and-replace tool window over the project view's detail grid. The search
 * itself is done by FindReplace on the project's detail table. fields() picks the fields to search
 * and currentCell() gives the starting cell. go() moves the grid's current cell to a match. Each
 * action first commits any open cell editor, so a typed value is searched too. Replacements run
 * through the view's runRowCommand and are recorded in the document as one step.
 */
#include "gui/project/FindDialog.h"

#include "core/storage/Document.h"
#include "core/storage/Project.h"
#include "gui/common/GuiPrompter.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/ProjectView.h"
#include "gui/project/TableModel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

FindDialog::FindDialog(ProjectView& view, GuiPrompter& prompter)
    : QDialog(&view, Qt::Tool), m_view(view), m_prompter(prompter)
{
    setObjectName(QStringLiteral("finddialog"));
    setWindowTitle(QStringLiteral("查找替换"));
    setModal(false);

    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("edfind"));
    m_text->setMinimumWidth(220);
    m_replacement = new QLineEdit(this);
    m_replacement->setObjectName(QStringLiteral("edreplace"));
    auto* fields = new QGridLayout;
    auto* findLabel = new QLabel(QStringLiteral("查找内容(&N):"), this);
    findLabel->setBuddy(m_text);
    auto* replaceLabel = new QLabel(QStringLiteral("替换为(&P):"), this);
    replaceLabel->setBuddy(m_replacement);
    fields->addWidget(findLabel, 0, 0);
    fields->addWidget(m_text, 0, 1);
    fields->addWidget(replaceLabel, 1, 0);
    fields->addWidget(m_replacement, 1, 1);

    auto* scope = new QGroupBox(QStringLiteral("查找范围"), this);
    auto* scopeRow = new QHBoxLayout(scope);
    m_currentColumn = new QRadioButton(QStringLiteral("当前列(&U)"), scope);
    m_currentColumn->setObjectName(QStringLiteral("rbcolumn"));
    m_allColumns = new QRadioButton(QStringLiteral("所有列(&Y)"), scope);
    m_allColumns->setObjectName(QStringLiteral("rball"));
    m_currentColumn->setChecked(true);
    scopeRow->addWidget(m_currentColumn);
    scopeRow->addWidget(m_allColumns);
    m_matchCase = new QCheckBox(QStringLiteral("区分大小写(&M)"), this);
    m_matchCase->setObjectName(QStringLiteral("chkcase"));
    m_wholeCell = new QCheckBox(QStringLiteral("单元格匹配(&O)"), this);
    m_wholeCell->setObjectName(QStringLiteral("chkwhole"));
    auto* checks = new QHBoxLayout;
    checks->addWidget(m_matchCase);
    checks->addWidget(m_wholeCell);
    checks->addStretch(1);

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(scope);
    left->addLayout(checks);
    left->addStretch(1);

    // With auto-default off on every button, Enter triggers only the default button, Find next.
    auto button = [this](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* next = button(QStringLiteral("btnnext"), QStringLiteral("查找下一个(&F)"));
    next->setDefault(true);
    QPushButton* previous = button(QStringLiteral("btnprior"), QStringLiteral("查找上一个(&B)"));
    m_replaceOne = button(QStringLiteral("btnreplace"), QStringLiteral("替换(&R)"));
    m_replaceAll = button(QStringLiteral("btnreplaceall"), QStringLiteral("全部替换(&A)"));
    QPushButton* close = button(QStringLiteral("btnclose"), QStringLiteral("关闭(&C)"));
    connect(next, &QPushButton::clicked, this, &FindDialog::findNext);
    connect(previous, &QPushButton::clicked, this, &FindDialog::findPrevious);
    connect(m_replaceOne, &QPushButton::clicked, this, &FindDialog::replaceOne);
    connect(m_replaceAll, &QPushButton::clicked, this, &FindDialog::replaceAll);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* right = new QVBoxLayout;
    for (QPushButton* b : {next, previous, m_replaceOne, m_replaceAll, close})
        right->addWidget(b);
    right->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    layout->addLayout(left, 1);
    layout->addLayout(right);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void FindDialog::showAndFocus()
{
    show();
    raise();
    activateWindow();
    m_text->setFocus();
    m_text->selectAll();
}

// Writability is checked each time the dialog is shown. replaceOne and replaceAll check writable()
// again when they run.
void FindDialog::showEvent(QShowEvent* event)
{
    const bool canWrite = writable();
    m_replacement->setEnabled(canWrite);
    m_replaceOne->setEnabled(canWrite);
    m_replaceAll->setEnabled(canWrite);
    QDialog::showEvent(event);
}

bool FindDialog::writable() const
{
    // Writing needs a project whose container is not protected, and an open document.
    return m_view.project() && !m_view.project()->container().isProtected && m_view.document();
}

FindReplace::Options FindDialog::options() const
{
    return {m_text->text(), m_matchCase->isChecked(), m_wholeCell->isChecked()};
}

QList<int> FindDialog::fields() const
{
    const DetailGrid* grid = m_view.detailGrid();
    const TableModel* model = grid->tableModel();
    QList<int> out;
    const QHeaderView* header = grid->horizontalHeader();
    // In current-column mode a visible current cell gives just its own field.
    if (m_currentColumn->isChecked()) {
        const QModelIndex current = grid->currentIndex();
        if (current.isValid() && !grid->isColumnHidden(current.column()))
            return {model->fieldOf(current.column())};
    }
    // Columns are walked in on-screen order, skipping hidden columns and columns with no field.
    // All-columns mode returns every remaining field in that order.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (grid->isColumnHidden(column) || model->fieldOf(column) < 0)
            continue;
        out.append(model->fieldOf(column));
        // without a current cell, the current column is the first one shown
        if (m_currentColumn->isChecked())
            break;
    }
    return out;
}

FindReplace::Cell FindDialog::currentCell() const
{
    const DetailGrid* grid = m_view.detailGrid();
    const QModelIndex current = grid->currentIndex();
    // With no current cell an empty Cell is returned, which becomes the start of the search.
    if (!current.isValid())
        return {};
    return {current.row(), grid->tableModel()->fieldOf(current.column())};
}

void FindDialog::go(FindReplace::Cell cell)
{
    DetailGrid* grid = m_view.detailGrid();
    const TableModel* model = grid->tableModel();
    // The grid column showing the field is found by a linear scan. If no column shows it, nothing
    // moves.
    for (int column = 0; column < model->columnCount(); ++column) {
        if (model->fieldOf(column) != cell.field)
            continue;
        const QModelIndex index = model->index(cell.row, column);
        // the program moves the current cell; the row selection stays as it is
        grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        grid->scrollTo(index);
        return;
    }
}

bool FindDialog::findFrom(FindReplace::Cell from, bool backwards)
{
    // Nothing is searched and no message appears when there is no project or the text is empty.
    if (!m_view.project() || m_text->text().isEmpty())
        return false;
    m_view.detailGrid()->commitPendingEdit();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const std::optional<FindReplace::Cell> found =
        FindReplace::find(m_view.project()->detail(), fields(), from, options(), backwards);
    // The wait cursor is restored before any message is shown.
    QGuiApplication::restoreOverrideCursor();
    if (!found) {
        m_prompter.inform(QStringLiteral("查找"),
                          QStringLiteral("找不到“%1”。").arg(m_text->text()));
        return false;
    }
    go(*found);
    return true;
}

bool FindDialog::findNext()
{
    return findFrom(currentCell(), false);
}

bool FindDialog::findPrevious()
{
    return findFrom(currentCell(), true);
}

// The current cell is replaced when it matches; then the next match is found.
void FindDialog::replaceOne()
{
    if (!writable() || m_text->text().isEmpty())
        return;
    m_view.detailGrid()->commitPendingEdit();
    const FindReplace::Cell cell = currentCell();
    const QList<int> searched = fields();
    // The current cell is replaced only when it lies in one of the searched fields. Otherwise the
    // call only searches onward.
    if (cell.row >= 0 && searched.contains(cell.field)) {
        Table& detail = m_view.project()->detail();
        // failed stays true unless the command runs to its end. In that case the search after the
        // replacement is skipped.
        bool failed = true;
        m_view.runRowCommand([&] {
            m_view.document()->record(
                FindReplace::replaceCell(detail, cell, options(), m_replacement->text()));
            failed = false;
        });
        if (failed)
            return;
    }
    findFrom(cell, false);
}

void FindDialog::replaceAll()
{
    if (!writable() || m_text->text().isEmpty())
        return;
    m_view.detailGrid()->commitPendingEdit();
    Table& detail = m_view.project()->detail();
    // count is set only when the command completes. A count of zero is still reported.
    std::optional<int> count;
    m_view.runRowCommand([&] {
        FindReplace::ReplaceAll done =
            FindReplace::replaceAll(detail, fields(), options(), m_replacement->text());
        m_view.document()->record(std::move(done.step));
        count = done.count;
    });
    if (count)
        m_prompter.inform(QStringLiteral("查找替换"),
                          QStringLiteral("共替换了 %1 处。").arg(*count));
}
