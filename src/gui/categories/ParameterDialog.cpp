/*
 * Edits one category and its match items. bind gives the dialog a CategorySession over the
 * category and match-item tables plus a MatchItemModel for the grid. refreshFromCategory then
 * copies the session's current category into the upper fields and decides which grid columns are
 * visible. Each field is written into the session when its editing finishes, and beginNewCategory
 * starts a mode where only the code can be typed until an unused code is entered. Every close goes
 * through done, which posts pending edits through finishEditing, may keep the dialog open, and
 * then resets the widgets for the next bind.
 */
#include "gui/categories/ParameterDialog.h"

#include "core/Failure.h"
#include "core/calc/CategoryEditing.h"
#include "core/calc/CategorySession.h"
#include "core/storage/Columns.h"
#include "core/storage/Table.h"
#include "gui/categories/CalcMatchDialog.h"
#include "gui/categories/DataNotesDialog.h"
#include "gui/categories/MatchItemModel.h"
#include "gui/categories/SummaryModeDialog.h"
#include "gui/common/GuiPrompter.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/GridDelegate.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace CategoryEditing;

namespace {

const QString kCaption = QStringLiteral("修改参数设置");

// Sets the wait cursor for the lifetime of the object and restores it in the destructor, so every
// way out of the enclosing scope puts the cursor back.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text,
                        const QString& hint = QString())
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false); // Enter moves between fields and cells
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

} // namespace

ParameterDialog::ParameterDialog(GuiPrompter& prompter, QWidget* parent)
    : QDialog(parent), m_prompter(prompter)
{
    setObjectName(QStringLiteral("tphdlbaddform"));
    setWindowTitle(kCaption);

    m_upper = new QWidget(this);
    m_upper->setObjectName(QStringLiteral("upperpanel"));
    auto* form = new QFormLayout(m_upper);
    m_code = new QLineEdit(m_upper);
    m_code->setObjectName(QStringLiteral("edDh"));
    m_code->setToolTip(QStringLiteral("任意方便记忆的字母组合"));
    m_code->setMaxLength(20);
    m_name = new QLineEdit(m_upper);
    m_name->setObjectName(QStringLiteral("edMc"));
    m_name->setReadOnly(true);
    m_material = new QComboBox(m_upper);
    m_material->setObjectName(QStringLiteral("comGdlb"));
    m_material->setToolTip(QStringLiteral("指明材料类别"));
    m_material->addItems(materialClasses());
    m_discipline = new QComboBox(m_upper);
    m_discipline->setObjectName(QStringLiteral("comZy"));
    m_discipline->setToolTip(QStringLiteral("选择该类别的专业"));
    m_discipline->addItems(disciplines());
    m_extension = new QLineEdit(m_upper);
    m_extension->setObjectName(QStringLiteral("edExtgs"));
    m_extension->setMaxLength(40);
    m_calcMatch = makeButton(m_upper, "btnjsdepend", QStringLiteral("计算 匹配方式..."));
    m_summaryMode = makeButton(m_upper, "btnhzstyle", QStringLiteral("汇总方式..."));
    auto* topRow = new QHBoxLayout;
    topRow->addWidget(m_code);
    topRow->addWidget(new QLabel(QStringLiteral("材料类别"), m_upper));
    topRow->addWidget(m_material);
    topRow->addWidget(new QLabel(QStringLiteral("专业"), m_upper));
    topRow->addWidget(m_discipline);
    form->addRow(QStringLiteral("编码代号"), topRow);
    form->addRow(QStringLiteral("类别名称"), m_name);
    auto* formulaRow = new QHBoxLayout;
    formulaRow->addWidget(m_extension, 1);
    formulaRow->addWidget(m_calcMatch);
    formulaRow->addWidget(m_summaryMode);
    form->addRow(QStringLiteral("扩展值公式"), formulaRow);

    auto* note = new QLabel(
        QStringLiteral("请依据设计要求修改保温厚度、不同规格管道对应板材厚度及壁厚等参数。"), this);
    auto* listLabel = new QLabel(QStringLiteral("匹配项列表:"), this);
    m_grid = new DetailGrid(this);
    m_grid->setObjectName(QStringLiteral("itemgrid"));
    // The filter lets eventFilter take Return and Enter pressed on the grid while no cell editor
    // is open.
    m_grid->installEventFilter(this);
    // Enter in a cell editor moves on by column here, not down as in the detail grid.
    if (auto* delegate = qobject_cast<GridDelegate*>(m_grid->itemDelegate())) {
        // Removing the delegate's link to the grid stops the grid's own downward move from also
        // running. The queued call to enterInGrid runs only after the delegate's key handling has
        // returned.
        disconnect(delegate, &GridDelegate::enterPressed, m_grid, nullptr);
        connect(delegate, &GridDelegate::enterPressed, this, &ParameterDialog::enterInGrid,
                Qt::QueuedConnection);
    }

    auto* buttons = new QHBoxLayout;
    // The order matters: entries 0, 1 and 2 are wired to add, add and delete below, and the
    // context menu copies the enabled state of entry 0.
    m_itemButtons = {
        makeButton(this, "btnadd", QStringLiteral("增加"), QStringLiteral("增加一条记录")),
        makeButton(this, "btninsert", QStringLiteral("插入"), QStringLiteral("插入一条记录")),
        makeButton(this, "btndelete", QStringLiteral("删除"), QStringLiteral("删除一条记录"))};
    QPushButton* notes = makeButton(this, "btndeclare", QStringLiteral("数据说明..."));
    QPushButton* ok = makeButton(this, "btnok", QStringLiteral("确定"), QStringLiteral("关闭窗口"));
    QPushButton* cancel =
        makeButton(this, "btncancel", QStringLiteral("取消"), QStringLiteral("放弃本次所做的修改"));
    for (QPushButton* b : m_itemButtons)
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(notes);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    for (QPushButton* b : m_itemButtons)
        b->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_upper);
    layout->addWidget(note);
    layout->addWidget(listLabel);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(760, 460);

    auto* menu = new QMenu(m_grid);
    menu->setObjectName(QStringLiteral("itempopup"));
    QAction* addAction =
        menu->addAction(QStringLiteral("增加(&A)"), this, &ParameterDialog::addItem);
    QAction* insertAction =
        menu->addAction(QStringLiteral("插入(&I)"), this, &ParameterDialog::addItem);
    QAction* deleteAction =
        menu->addAction(QStringLiteral("删除(&D)"), this, &ParameterDialog::deleteItem);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu actions follow the 增加 button, so they are disabled whenever the item buttons are.
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this, menu, addAction, insertAction, deleteAction](const QPoint& pos) {
                for (QAction* a : {addAction, insertAction, deleteAction})
                    a->setEnabled(m_itemButtons.first()->isEnabled());
                menu->popup(m_grid->viewport()->mapToGlobal(pos));
            });

    connect(m_itemButtons[0], &QPushButton::clicked, this, &ParameterDialog::addItem);
    connect(m_itemButtons[1], &QPushButton::clicked, this, &ParameterDialog::addItem);
    connect(m_itemButtons[2], &QPushButton::clicked, this, &ParameterDialog::deleteItem);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(notes, &QPushButton::clicked, this, &ParameterDialog::showDataNotes);
    connect(m_calcMatch, &QPushButton::clicked, this, &ParameterDialog::openCalcMatch);
    connect(m_summaryMode, &QPushButton::clicked, this, &ParameterDialog::openSummaryMode);
    // Replacing the text would move the cursor to the end, so its position is saved and restored.
    // The rest of the panel is enabled once the code is non-blank, but setUpperEnabled acts only
    // while a new category is being entered.
    connect(m_code, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Letters typed into the code become upper case.
        const int cursor = m_code->cursorPosition();
        m_code->setText(text.toUpper());
        m_code->setCursorPosition(cursor);
        setUpperEnabled(!text.trimmed().isEmpty());
    });
    connect(m_code, &QLineEdit::editingFinished, this, &ParameterDialog::codeEntered);
    connect(m_extension, &QLineEdit::editingFinished, this, &ParameterDialog::extensionEntered);
    // The name is written only for a new category, the only case in which the field is editable.
    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        if (m_session && m_newCategory && !m_name->isReadOnly())
            m_session->setField(CategoryColumn::Name, m_name->text().trimmed());
    });
    // activated fires on the user's choice, not on the setCurrentIndex calls in
    // refreshFromCategory, so a refresh never writes back. The index maps into materialClasses()
    // because the combo was filled from that list. A refresh follows because the material class
    // decides the formula buttons and the visible columns.
    connect(m_material, &QComboBox::activated, this, [this](int index) {
        if (!m_session || index < 0)
            return;
        m_session->setMaterialClass(materialClasses()[index]);
        refreshFromCategory();
    });
    // The discipline is stored first; then the optional callback set through setDisciplineChosen
    // receives the same text, which LibraryDialog uses to move its tree.
    connect(m_discipline, &QComboBox::activated, this, [this](int index) {
        if (!m_session || index < 0)
            return;
        m_session->setField(CategoryColumn::Trade, disciplines()[index]);
        if (m_disciplineChosen)
            m_disciplineChosen(disciplines()[index]);
    });
    // Puts the widgets into the same state done leaves them in after a close.
    resetForNextUse();
}

ParameterDialog::~ParameterDialog() = default;

QPushButton* ParameterDialog::button(const QString& objectName) const
{
    return findChild<QPushButton*>(objectName);
}

// nullptr until bind has been called; matchItems behaves the same way.
Table* ParameterDialog::categories() const
{
    return m_session ? &m_session->categories() : nullptr;
}

Table* ParameterDialog::matchItems() const
{
    return m_session ? &m_session->matchItems() : nullptr;
}

void ParameterDialog::bind(Table& categories, Table& matchItems, bool editable, Document* document)
{
    // Each bind replaces both the session and the model. The old model is deleted, so nothing may
    // keep a pointer to it, and the editFailed connection is made again on the new model.
    m_session = std::make_unique<CategorySession>(categories, matchItems, document);
    m_editable = editable;
    m_newCategory = false;
    delete m_model;
    m_model = new MatchItemModel(matchItems, this);
    m_model->setDocument(document);
    m_model->setReadOnly(!editable);
    m_grid->setTableModel(m_model);
    m_grid->setReadOnly(!editable);
    connect(m_model, &TableModel::editFailed, this,
            [this](const QString& message) { m_prompter.error(QString(), message); });
    m_upper->setEnabled(editable);
    // The code stays locked for an existing category; only beginNewCategory unlocks it.
    m_code->setEnabled(false);
    for (QPushButton* b : m_itemButtons)
        b->setEnabled(editable);
    refreshFromCategory();
}

void ParameterDialog::beginNewCategory()
{
    if (!m_session)
        return;
    // The codes in use are captured before the new category begins, and codeEntered checks typed
    // codes against this list rather than against the table.
    m_takenCodes = m_session->codesInUse();
    m_session->beginNewCategory();
    m_newCategory = true;
    refreshFromCategory();
    m_upper->setEnabled(true);
    m_code->setEnabled(true);
    m_code->clear();
    m_name->setReadOnly(false);
    m_name->clear();
    // Until a code is typed, everything but the code field is disabled, including the material
    // combo.
    setUpperEnabled(false);
    m_code->setFocus();
}

void ParameterDialog::setUpperEnabled(bool codeSet)
{
    // Only a new category ties its fields to the code; an existing category keeps the state bind
    // gave it.
    if (!m_newCategory)
        return;
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_grid, m_name, m_discipline, m_extension, m_material})
        w->setEnabled(codeSet);
    for (QPushButton* b : m_itemButtons)
        b->setEnabled(codeSet);
}

// The on-show steps: reload the items, the two formula buttons for "其它类"
// only, the size captions and the visible columns.
void ParameterDialog::refreshFromCategory()
{
    if (!m_session)
        return;
    WaitCursor wait;
    try {
        // A failure to load the items is reported, but the fields are still filled from the
        // category.
        m_session->showItems();
    } catch (const Failure& failure) {
        m_prompter.error(QString(), failure.message());
    }
    auto text = [this](const char* field) { return m_session->text(QLatin1String(field)); };
    // For a new category the code field keeps what the user typed instead of the session's code.
    if (!m_newCategory)
        m_code->setText(m_session->code());
    m_name->setText(text("Mc"));
    // indexOf gives -1 for a value that is not listed, leaving the combo with no selection.
    m_material->setCurrentIndex(materialClasses().indexOf(text("Gdlb")));
    m_discipline->setCurrentIndex(disciplines().indexOf(text("Zy")));
    m_extension->setText(text("Extgs"));
    const bool other = text("Gdlb") == QStringLiteral("其它类");
    m_calcMatch->setEnabled(other);
    m_summaryMode->setEnabled(other);
    m_model->setSizeCaption(sizeCaption(text("Dependtip")));
    // The visible columns come from the material order number and Dependgs. A grid column is
    // hidden when its field name is not in the list visibleMatchFields returns.
    const int number = m_session->field(CategoryColumn::MaterialOrder).toInt();
    const QStringList shown = visibleMatchFields(number, text("Dependgs"));
    const auto& columns = m_model->columns();
    for (int c = 0; c < columns.size(); ++c)
        m_grid->setColumnHidden(c, !shown.contains(columns[c].field));
}

void ParameterDialog::codeEntered()
{
    // Acts only while a new category's code field is still open, so a locked code is never set
    // twice.
    if (!m_newCategory || !m_session || !m_code->isEnabled())
        return;
    const QString code = m_code->text().trimmed().toUpper();
    if (code.isEmpty())
        return;
    // For example, with taken codes ["FG"], a typed "fg" becomes "FG" and is found. The field is
    // cleared and the panel disabled again until another code is typed. On success, the code joins
    // the list and the field locks.
    if (m_takenCodes.contains(code)) {
        m_code->clear();
        setUpperEnabled(false);
        m_code->setFocus();
        m_prompter.plain(QStringLiteral("输入的类别编码代号在当前工程已经存在,请重新输入"));
        return;
    }
    if (m_session->setCode(code)) {
        m_takenCodes.append(code);
        m_code->setEnabled(false);
    }
}

void ParameterDialog::extensionEntered()
{
    if (!m_session || !m_session->hasCategory() || !m_extension->isEnabled())
        return;
    const QString formula = m_extension->text().trimmed();
    // Unchanged text is neither rechecked nor rewritten, so leaving the field without edits never
    // raises an error.
    if (formula == m_session->text(CategoryColumn::ExtensionFormula))
        return;
    const QString message = checkFormula(formula);
    if (!message.isEmpty()) {
        m_prompter.error(QString(), message);
        // Focus returns to the field with the refused text still in it, while the session keeps
        // the previous formula.
        m_extension->setFocus();
        return;
    }
    m_session->setField(CategoryColumn::ExtensionFormula, formula);
}

void ParameterDialog::addItem()
{
    if (!m_session || !m_editable)
        return;
    // A negative row means the session added nothing.
    const int row = m_session->addItem();
    if (row < 0)
        return;
    // The logical column at visual position 0 is used only when every column is hidden; otherwise
    // the visible column with the lowest logical index gets the cursor.
    const int column = m_grid->horizontalHeader()->logicalIndex(0);
    int first = column;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (!m_grid->isColumnHidden(c)) {
            first = c;
            break;
        }
    }
    m_grid->setCurrentIndex(m_model->index(row, first));
    m_grid->setFocus();
}

void ParameterDialog::deleteItem()
{
    if (!m_session || !m_editable)
        return;
    // No is the default answer, so only an explicit Yes removes the current item.
    if (m_prompter.ask(Prompter::Icon::Question, QStringLiteral("参数删除"),
                       QStringLiteral("确实要删除当前记录吗?"),
                       Prompter::YesButton | Prompter::NoButton,
                       Prompter::Answer::No) != Prompter::Answer::Yes)
        return;
    try {
        m_session->removeItem();
    } catch (const Failure&) {
        // a failed deletion is ignored
    }
}

// Enter moves to the next column; past the last one to the first column of
// the next row, appending one at the end.
void ParameterDialog::enterInGrid()
{
    const QModelIndex current = m_grid->currentIndex();
    QList<int> visible;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (!m_grid->isColumnHidden(c))
            visible.append(c);
    }
    if (visible.isEmpty())
        return;
    // For example, with visible columns [0, 2, 4], a cell in column 2 moves to column 4. From
    // column 4 it goes to column 0 of the next row, or calls addItem on the last row. A current
    // cell in a hidden column also jumps to the next row.
    const qsizetype at = current.isValid() ? visible.indexOf(current.column()) : -1;
    if (current.isValid() && at >= 0 && at + 1 < visible.size()) {
        m_grid->setCurrentIndex(m_model->index(current.row(), visible[at + 1]));
        return;
    }
    const int next = current.isValid() ? current.row() + 1 : 0;
    if (next >= m_model->rowCount()) {
        addItem();
        return;
    }
    m_grid->setCurrentIndex(m_model->index(next, visible.first()));
}

bool ParameterDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Before bind there is no model, and keys pass through untouched.
    if (watched == m_grid && event->type() == QEvent::KeyPress && m_model) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys reach the grid itself only while no cell is being edited.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (m_editable)
                enterInGrid();
            // Return and Enter are swallowed even when the grid is read-only, so the grid never
            // moves on them by itself.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ParameterDialog::openCalcMatch()
{
    if (!m_session || !m_session->hasCategory())
        return;
    // The sub-dialog is editable exactly when the upper panel is enabled. An accept reloads the
    // fields and the visible columns from the session.
    CalcMatchDialog dialog(*m_session, m_upper->isEnabled(), this);
    if (dialog.exec() == QDialog::Accepted)
        refreshFromCategory();
}

void ParameterDialog::openSummaryMode()
{
    if (!m_session || !m_session->hasCategory())
        return;
    // The result is not used, and nothing is reloaded after it.
    SummaryModeDialog dialog(*m_session, m_upper->isEnabled(), this);
    dialog.exec();
}

void ParameterDialog::showDataNotes()
{
    DataNotesDialog dialog(this);
    dialog.exec();
}

// Posts what is pending; a post that fails offers to delete the category.
bool ParameterDialog::finishEditing()
{
    if (!m_session)
        return true;
    // editingFinished may not have fired yet for a field that still has focus, so the extension
    // and, for a new category, the code are posted here first.
    if (m_extension->hasFocus())
        extensionEntered();
    if (m_newCategory && m_code->isEnabled())
        codeEntered();
    // For a new category the typed text decides, so a code refused as taken, and therefore
    // cleared, counts as no code.
    const QString code = m_newCategory ? m_code->text().trimmed() : m_session->code();
    if (code.isEmpty()) {
        // A new category that never got a code is dropped.
        if (m_newCategory)
            m_session->rollBack();
        return true;
    }
    try {
        // If the commit fails, the user is asked. No returns false, so done keeps the dialog open
        // for correction. Yes rolls back and deletes the category by its code, and the dialog then
        // closes even if that deletion failed.
        m_session->commit();
        return true;
    } catch (const Failure&) {
        if (m_prompter.ask(Prompter::Icon::Question, QStringLiteral("错误"),
                           QStringLiteral("类别编码代号,参数设置有误!是否删除?"),
                           Prompter::YesButton | Prompter::NoButton,
                           Prompter::Answer::No) != Prompter::Answer::Yes)
            return false;
        try {
            m_session->rollBack();
            m_session->deleteCategory(code);
        } catch (const Failure& failure) {
            m_prompter.error(QString(), failure.message());
        }
        return true;
    }
}

void ParameterDialog::done(int result)
{
    // Every close goes through here, including 取消, since QDialog::reject ends in done; pending
    // edits are therefore posted on cancel too.
    if (!finishEditing())
        return;
    resetForNextUse();
    QDialog::done(result);
}

void ParameterDialog::resetForNextUse()
{
    // The material combo is disabled here and re-enabled only by setUpperEnabled for a new
    // category. The item buttons come back only if the last bind was editable.
    m_newCategory = false;
    m_takenCodes.clear();
    setWindowTitle(kCaption);
    m_code->setEnabled(false);
    m_name->setReadOnly(true);
    m_material->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{m_grid, m_name, m_discipline, m_extension})
        w->setEnabled(true);
    if (m_editable)
        for (QPushButton* b : m_itemButtons)
            b->setEnabled(true);
}
