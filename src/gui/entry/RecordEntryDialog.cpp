/*
 * A non-modal, always-on-top window for entering detail rows of the project shown in a
 * ProjectView. One widget for each RecordEntry field is built in the order of RecordEntry::fields
 * and kept in m_widgets. What is typed goes into m_entry, which decides stops, moves, the quantity
 * and storing, and loadFields writes its texts back to the widgets. The dialog serves one view and
 * its Document at a time: showFor binds and opens it, follow moves it to another view, and release
 * and closeEvent settle the row and unbind. Event filters on the fields handle Enter and Tab
 * moves, the category prompt for new names, input-method switching and toggling stops.
 */
#include "gui/entry/RecordEntryDialog.h"

#include "core/Failure.h"
#include "core/editing/PickLists.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"
#include "gui/common/AppSettings.h"
#include "gui/common/GuiPrompter.h"
#include "gui/entry/CategoryChoiceDialog.h"
#include "gui/project/ProjectView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace {

// The hint bar's resting colour; flashTick returns to it when a flash ends.
const QColor kHintColour(0xA6, 0xCA, 0xF0);

// Object names are "btnadd" for the Add button, "ed" plus the column for the line-edit fields and
// "com" plus the column for the combos.
QString widgetName(EntryField field)
{
    const EntryFieldDef& d = RecordEntry::def(field);
    if (field == EntryField::Add)
        return QStringLiteral("btnadd");
    const bool isEdit = field == EntryField::Expression || field == EntryField::Multiplier ||
                        field == EntryField::Quantity;
    return (isEdit ? QStringLiteral("ed") : QStringLiteral("com")) + d.column;
}

// Fields in which the input method is switched on (Chinese) or off (Latin).
std::optional<bool> wantsInputMethod(EntryField field)
{
    // Fields that are not listed get nullopt and leave the input method as it is.
    switch (field) {
    case EntryField::Name:
    case EntryField::Location:
    case EntryField::System:
    case EntryField::Remark:
        return true;
    case EntryField::Size:
    case EntryField::Expression:
    case EntryField::Code:
    case EntryField::Quota:
        return false;
    default:
        return std::nullopt;
    }
}

// The Base role is the background of the text area, which is what marks a stop.
void setBase(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
}

// The fields whose stop a double-click toggles.
QList<EntryField> toggledFields()
{
    // restoreStops and storeStops touch only these fields; any other field keeps the stops that
    // RecordEntry gives it.
    return {EntryField::Name,     EntryField::Size,   EntryField::Expression, EntryField::Unit,
            EntryField::Location, EntryField::System, EntryField::Remark};
}

QString stopKey(EntryField field)
{
    // One settings key per field, "EntryStops/" followed by the field's column.
    return QStringLiteral("EntryStops/") + RecordEntry::def(field).column;
}

} // namespace

// Kept above other windows but not modal, so the project grid stays usable while rows are entered.
RecordEntryDialog::RecordEntryDialog(GuiPrompter& prompter, QWidget* frame)
    : QDialog(frame, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint),
      m_prompter(prompter)
{
    setObjectName(QStringLiteral("tpgclinput"));
    setWindowTitle(QStringLiteral("工程量输入"));
    setModal(false);

    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("lblhint"));
    m_hint->setTextFormat(Qt::RichText);
    m_hint->setText(QStringLiteral("&nbsp;&nbsp;请按<span style=\"color:#ff0000;\">回车键</span>"
                                   "确认输入和跳格,至少需要输入名称、规格和数量。"));
    m_hint->setAutoFillBackground(true);
    m_hint->setMargin(5);
    QPalette hintPalette = m_hint->palette();
    hintPalette.setColor(QPalette::Window, kHintColour);
    m_hint->setPalette(hintPalette);
    // Each flash ticks every 500 ms. flashTick stops on the 16th tick, so random colours show for
    // 7.5 s and the resting colour returns at 8 s.
    m_flash = new QTimer(this);
    m_flash->setInterval(500);
    connect(m_flash, &QTimer::timeout, this, &RecordEntryDialog::flashTick);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addWidget(m_hint);
    // The fields must exist before the grid loop below reads them from m_widgets.
    buildFields();
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    int row = 0;
    for (const EntryFieldDef& d : RecordEntry::fields()) {
        QWidget* widget = m_widgets[int(d.field)];
        // The Add button has no row in the grid; buildButtons puts it in the button row.
        if (d.field == EntryField::Add)
            continue;
        // The name box gets a caption too, so that nobody types a size into it.
        const QString caption = d.field == EntryField::Name ? QStringLiteral("名称") : d.caption;
        auto* label = new QLabel(caption, this);
        label->setObjectName(QStringLiteral("lbl") + d.column);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The buddy lets the label's mnemonic move the focus to its field.
        label->setBuddy(widget);
        grid->addWidget(label, row, 0);
        grid->addWidget(widget, row, 1);
        // A field that is not shown is hidden together with its label, and so is the label of an
        // empty caption. The field stays in m_widgets and in the tab chain.
        if (!d.shown || caption.isEmpty())
            label->hide();
        if (!d.shown)
            widget->hide();
        ++row;
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addWidget(buildButtons());
    setMinimumWidth(460);

    // The tab order is the fields' order, then the buttons.
    QWidget* previous = nullptr;
    for (QWidget* widget : m_widgets) {
        if (previous)
            setTabOrder(previous, widget);
        previous = widget;
    }
    // After the field chain, the Add button is followed by Close.
    setTabOrder(m_addButton, m_closeButton);
    // Runs last, because paintStop needs the widgets to exist.
    restoreStops();
}

// The stops the user chose by double-clicking, kept across runs.
void RecordEntryDialog::restoreStops()
{
    const auto settings = AppSettings::open();
    for (EntryField f : toggledFields()) {
        const QVariant kept = settings->value(stopKey(f));
        // Toggles at most twice, and only while a kept value exists and still differs. A missing
        // key keeps RecordEntry's default. For example, a kept false with the stop on takes one
        // toggle and ends the loop.
        for (int i = 0; i < 2 && kept.isValid() && m_entry.stops(f) != kept.toBool(); ++i)
            m_entry.toggleStop(f);
        // Every toggled field is painted, whether or not its stop changed.
        paintStop(f);
    }
}

void RecordEntryDialog::storeStops() const
{
    const auto settings = AppSettings::open();
    for (EntryField f : toggledFields())
        settings->setValue(stopKey(f), m_entry.stops(f));
}

void RecordEntryDialog::buildFields()
{
    for (const EntryFieldDef& d : RecordEntry::fields()) {
        QWidget* widget = nullptr;
        if (d.field == EntryField::Add) {
            // Created with the dialog as parent; buildButtons moves it into the button row later.
            m_addButton = new QPushButton(d.caption, this);
            m_addButton->setToolTip(QStringLiteral("继续输入下一条记录"));
            m_addButton->setStatusTip(m_addButton->toolTip());
            connect(m_addButton, &QPushButton::clicked, this, &RecordEntryDialog::addRow);
            widget = m_addButton;
        } else if (d.field == EntryField::Expression || d.field == EntryField::Multiplier ||
                   d.field == EntryField::Quantity) {
            auto* edit = new QLineEdit(this);
            // The quantity cannot be typed into or focused; typed() fills it from the expression
            // and the multiplier.
            edit->setReadOnly(d.field == EntryField::Quantity);
            if (d.field == EntryField::Quantity)
                edit->setFocusPolicy(Qt::NoFocus);
            connect(edit, &QLineEdit::textEdited, this,
                    [this, f = d.field](const QString& text) { typed(f, text); });
            // Each edit is filtered; for combos, the filter goes on both the box and its line edit
            // further below.
            edit->installEventFilter(this);
            widget = edit;
        } else {
            auto* combo = new QComboBox(this);
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->setCompleter(nullptr); // completion is the auto-complete box's choice
            combo->setMaxVisibleItems(16);
            if (d.field == EntryField::UnitMultiplier)
                combo->addItems({QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("100"),
                                 QStringLiteral("1000")});
            // The first unit is empty, so a unit can be cleared from the list.
            if (d.field == EntryField::Unit)
                combo->addItems({QString(), QStringLiteral("米"), QStringLiteral("个"),
                                 QStringLiteral("台"), QStringLiteral("套"), QStringLiteral("根"),
                                 QStringLiteral("组"), QStringLiteral("片"), QStringLiteral("处"),
                                 QStringLiteral("块"), QStringLiteral("平米")});
            connect(combo->lineEdit(), &QLineEdit::textEdited, this,
                    [this, f = d.field](const QString& text) { typed(f, text); });
            connect(combo, &QComboBox::textActivated, this,
                    [this, f = d.field](const QString& text) {
                        // Queued, so it runs after the combo has put the activated "其他..." into
                        // its edit. The row's own name is then written back before the category
                        // dialog opens for a fresh name.
                        if (f == EntryField::Name && text == PickLists::predefinedNames().last()) {
                            // "其他...": a name of one's own, with its category
                            QMetaObject::invokeMethod(
                                this,
                                [this] {
                                    lineEditOf(EntryField::Name)
                                        ->setText(m_entry.text(EntryField::Name));
                                    // The category dialog opens with an empty name, and the focus
                                    // goes on to Size.
                                    chooseNewName(QString(), EntryField::Size);
                                },
                                Qt::QueuedConnection);
                            return;
                        }
                        // Any other pick goes straight into the entry, without the filtering that
                        // typed() applies.
                        m_entry.setText(f, text);
                    });
            combo->installEventFilter(this);
            combo->lineEdit()->installEventFilter(this);
            widget = combo;
        }
        widget->setObjectName(widgetName(d.field));
        // Only fields that want the input method off get Latin-only hints; Chinese fields keep the
        // default hints.
        if (const std::optional<bool> on = wantsInputMethod(d.field); on && !*on)
            widget->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhPreferLatin |
                                        Qt::ImhNoPredictiveText);
        m_widgets[int(d.field)] = widget;
    }
}

QWidget* RecordEntryDialog::buildButtons()
{
    auto* panel = new QWidget(this);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 4, 0, 0);
    // These tool buttons never take the focus, so clicking one leaves the field being edited
    // focused and sends it no FocusOut.
    auto tool = [this, panel, row](const QString& name, const QString& hint,
                                   QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(panel);
        b->setObjectName(name);
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(hint);
        b->setAutoRaise(false);
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
        return b;
    };
    m_prior = tool(QStringLiteral("navprior"), QStringLiteral("上一条记录"), QStyle::SP_ArrowLeft);
    m_next = tool(QStringLiteral("navnext"), QStringLiteral("下一条记录"), QStyle::SP_ArrowRight);
    m_cancel =
        tool(QStringLiteral("navcancel"), QStringLiteral("及时撤销修改后未移动记录指针的修改"),
             QStyle::SP_DialogCancelButton);
    connect(m_prior, &QToolButton::clicked, this, [this] { navigate(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { navigate(1); });
    connect(m_cancel, &QToolButton::clicked, this, &RecordEntryDialog::cancelRowChange);
    row->addSpacing(8);
    m_autoComplete = new QCheckBox(QStringLiteral("自动完成"), panel);
    m_autoComplete->setObjectName(QStringLiteral("chkautocomplete"));
    m_autoComplete->setToolTip(QStringLiteral("切换规格框自动完成"));
    m_autoComplete->setFocusPolicy(Qt::NoFocus);
    // Switching auto-complete on gives the size combo an inline, case-insensitive completer over
    // its own list; switching it off removes the completer.
    connect(m_autoComplete, &QCheckBox::toggled, this, [this](bool on) {
        auto* size = static_cast<QComboBox*>(fieldWidget(EntryField::Size));
        if (on) {
            auto* completer = new QCompleter(size->model(), size);
            completer->setCompletionMode(QCompleter::InlineCompletion);
            completer->setCaseSensitivity(Qt::CaseInsensitive);
            size->setCompleter(completer);
        } else {
            size->setCompleter(nullptr);
        }
    });
    row->addWidget(m_autoComplete);
    row->addStretch(1);
    m_categoryButton = new QPushButton(QStringLiteral("类别设置..."), panel);
    m_categoryButton->setObjectName(QStringLiteral("btnlbset"));
    m_categoryButton->setToolTip(QStringLiteral("类别设置"));
    // Hidden from the start, and showFor hides it again on every show.
    m_categoryButton->hide();
    connect(m_categoryButton, &QPushButton::clicked, this, [this] {
        // A category can only be set up for a row that has a name.
        if (m_entry.text(EntryField::Name).trimmed().isEmpty())
            m_prompter.plain(QStringLiteral("请先输入名称!"));
        else if (m_view)
            m_view->showCategoryParameters();
    });
    row->addWidget(m_categoryButton);
    // Moved from the dialog into the panel. As auto-default, it becomes the default button while
    // it has the focus.
    m_addButton->setParent(panel);
    m_addButton->setAutoDefault(true);
    row->addWidget(m_addButton);
    m_closeButton = new QPushButton(QStringLiteral("关闭(&C)"), panel);
    m_closeButton->setObjectName(QStringLiteral("btnclose"));
    m_closeButton->setAutoDefault(false);
    // close() goes through closeEvent, which settles the row before the window goes.
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::close);
    row->addWidget(m_closeButton);
    return panel;
}

RecordEntryDialog::~RecordEntryDialog()
{
    // Unbinding removes this editor from the document and drops its signal connection.
    bindDocument(nullptr);
}

// ---- binding and showing ------------------------------------------------------

void RecordEntryDialog::bindTo(ProjectView& view)
{
    m_view = &view;
    bindDocument(view.document());
    loadLists();
}

void RecordEntryDialog::bindDocument(Document* document)
{
    // The previous document is released first, so binding the same document again does not
    // register this editor twice.
    if (Document* old = m_entry.document()) {
        old->removeEditor(this);
        disconnect(old, nullptr, this, nullptr);
    }
    m_entry.bind(document);
    // A null document only unbinds.
    if (!document)
        return;
    document->addEditor(this);
    // A change in the document's state, such as an undo, brings followHistory in to reload an
    // untouched row.
    connect(document, &Document::stateChanged, this, &RecordEntryDialog::followHistory);
}

// A hidden or unbound dialog has nothing pending, so true is returned.
bool RecordEntryDialog::commitPending()
{
    if (!isVisible() || !m_view)
        return true;
    syncTexts();
    // A new row without an expression is not stored and does not hold the caller up.
    if (m_entry.isAppending() && m_entry.text(EntryField::Expression).trimmed().isEmpty())
        return true;
    // Starts as Refused, so a thrown Failure counts as a refusal and the caller gets false.
    RecordEntry::Settled settled = RecordEntry::Settled::Refused;
    try {
        settled = m_entry.settle(m_prompter, true);
    } catch (const Failure& failure) {
        m_prompter.error(QString(), failure.message());
    }
    if (settled == RecordEntry::Settled::Refused)
        return false;
    // After settling, the fields show what the entry now holds.
    loadFields();
    return true;
}

void RecordEntryDialog::followHistory()
{
    Document* document = m_entry.document();
    // Only an unchanged row that is being edited follows the history; a new row, or one being
    // changed, keeps what was typed.
    if (!document || !isVisible() || m_entry.isAppending() || m_entry.isChanged())
        return;
    // If the row still exists, it is reopened to show the values now stored. If it is gone, as
    // after undoing its addition, the entry starts a new row.
    if (document->project().detail().rowByRowid(m_entry.rowid()))
        m_entry.startEdit(m_entry.rowid());
    else
        m_entry.startAppend();
    loadFields();
}

void RecordEntryDialog::loadLists()
{
    if (!m_view)
        return;
    const PickLists& lists = m_view->pickLists();
    const std::pair<EntryField, const QStringList*> sources[] = {
        {EntryField::Name, &lists.entryNames},    {EntryField::Size, &lists.sizes},
        {EntryField::Location, &lists.locations}, {EntryField::Code, &lists.codes},
        {EntryField::System, &lists.systems},     {EntryField::Remark, &lists.remarks}};
    // For each list field, the entry's list is replaced, and the combo is refilled while its
    // current text is kept, since clear() would wipe it.
    for (const auto& [field, source] : sources) {
        QStringList& list = m_entry.list(field);
        list = *source;
        auto* combo = static_cast<QComboBox*>(fieldWidget(field));
        const QString text = combo->currentText();
        combo->clear();
        QStringList shown = list;
        // The entry keeps the empty value in its list; only the drop-down leaves it out.
        shown.removeAll(QString()); // an empty value is not offered
        combo->addItems(shown);
        combo->setEditText(text);
    }
}

void RecordEntryDialog::showFor(ProjectView& view, bool editCurrent)
{
    // Already open for this view: if the row in hand is refused, the window is only raised and the
    // row stays as it is.
    if (isVisible() && m_view == &view) {
        // Open already: the row in hand is finished first, as on moving off it.
        syncTexts();
        RecordEntry::Settled settled = RecordEntry::Settled::Refused;
        try {
            settled = m_entry.settle(m_prompter, true);
        } catch (const Failure& failure) {
            m_prompter.error(QString(), failure.message());
        }
        if (settled == RecordEntry::Settled::Refused) {
            raise();
            activateWindow();
            return;
        }
    } else {
        // Open for another view: follow settles that view's row and hands back its names before
        // the dialog is rebound.
        if (isVisible())
            follow(view);
        bindTo(view);
    }
    view.showDetailPage();
    // Starts a new row, then switches to editing the grid's current row when that is asked for and
    // the current index lies within the view.
    m_entry.startAppend();
    Document* document = view.document();
    if (editCurrent && document) {
        const Table& detail = document->project().detail();
        if (detail.currentIndex() >= 0 && detail.currentIndex() < detail.viewSize())
            m_entry.startEdit(detail.viewRow(detail.currentIndex()).rowid);
    }
    loadFields();
    m_categoryButton->hide();
    // switchInputMethod compares against this value. The first focused field that wants the input
    // method off therefore causes no switch, while the name field switches it on.
    m_inputMethodOn = false; // the state assumed on showing
    show();
    raise();
    activateWindow();
    // A row that has its name already starts at the next stop.
    focusField(m_entry.text(EntryField::Name).trimmed().isEmpty()
                   ? EntryField::Name
                   : m_entry.nextStop(EntryField::Name));
}

void RecordEntryDialog::follow(ProjectView& view)
{
    // Nothing happens when the dialog is hidden or already serves this view.
    if (!isVisible() || m_view == &view)
        return;
    if (m_view) {
        syncTexts();
        // The old view's row is stored as it stands, without blocking the switch.
        settleQuietly();
    }
    // m_view is still the old view here, so the names go back to the window that is being left.
    copyNamesToWindow();
    bindTo(view);
    loadFields();
}

void RecordEntryDialog::release(ProjectView& view)
{
    if (m_view != &view)
        return;
    if (isVisible()) {
        syncTexts();
        settleQuietly();
        copyNamesToWindow();
    }
    m_closing = true;
    hide();
    m_closing = false;
    // Unbinding follows the settling, so the document is released only after its row has been
    // stored.
    bindDocument(nullptr);
    m_view = nullptr;
}

void RecordEntryDialog::loadFields()
{
    // While m_loading is set, typed() ignores any changes to the fields.
    m_loading = true;
    for (const EntryFieldDef& d : RecordEntry::fields()) {
        // The Add button has no line edit and is skipped; the quantity shows the entry's computed
        // text.
        if (QLineEdit* edit = lineEditOf(d.field))
            edit->setText(d.field == EntryField::Quantity ? m_entry.quantityText()
                                                          : m_entry.text(d.field));
    }
    m_loading = false;
}

QLineEdit* RecordEntryDialog::lineEditOf(EntryField field) const
{
    QWidget* widget = fieldWidget(field);
    // A combo answers with its line edit, a line edit with itself, and the Add button with null.
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->lineEdit();
    return qobject_cast<QLineEdit*>(widget);
}

EntryField RecordEntryDialog::fieldOf(QObject* object) const
{
    for (int i = 0; i < EntryFieldCount; ++i) {
        QWidget* widget = m_widgets[i];
        if (object == widget)
            return EntryField(i);
        if (auto* combo = qobject_cast<QComboBox*>(widget); combo && object == combo->lineEdit())
            return EntryField(i);
    }
    // Any object that is not a field, including the Add button, maps to Add.
    return EntryField::Add;
}

// ---- typing and moving --------------------------------------------------------

void RecordEntryDialog::typed(EntryField field, const QString& text)
{
    if (m_loading)
        return;
    QLineEdit* edit = lineEditOf(field);
    // The entry may rewrite what was typed, for example when the upper-case option is on.
    const QString shown = RecordEntry::typedText(field, text, m_entry.options().upperCase);
    if (edit && shown != text) {
        // The cursor shifts by the change in length. Typing one character that becomes two moves
        // the cursor from 3 to 5 instead of 4.
        const int cursor = edit->cursorPosition() + int(shown.size() - text.size());
        edit->setText(shown);
        edit->setCursorPosition(cursor);
    }
    m_entry.setText(field, shown);
    // The quantity is recomputed on every keystroke in the expression or the multiplier.
    if (field == EntryField::Expression || field == EntryField::Multiplier)
        lineEditOf(EntryField::Quantity)->setText(m_entry.quantityText());
}

void RecordEntryDialog::focusField(EntryField field)
{
    QWidget* widget = fieldWidget(field);
    // Everything is selected, so that typing replaces the field's text.
    widget->setFocus(Qt::TabFocusReason);
    if (QLineEdit* edit = lineEditOf(field))
        edit->selectAll();
}

// After a modal dialog the focus goes where asked once this dialog is active again.
void RecordEntryDialog::focusOnReturn(EntryField field)
{
    focusField(field);
    // While another window, such as a modal dialog that has just closed, is active, the field is
    // remembered; changeEvent focuses it when this dialog becomes active again.
    if (!isActiveWindow()) {
        m_focusOnReturn = field;
        activateWindow();
    }
}

void RecordEntryDialog::moveOn(EntryField from)
{
    focusField(m_entry.nextStop(from));
}

// Tab and Shift+Tab walk every shown field in order; Enter follows the stops.
bool RecordEntryDialog::focusNextPrevChild(bool next)
{
    return QDialog::focusNextPrevChild(next);
}

bool RecordEntryDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Any object that is not a field maps to Add.
    const EntryField field = fieldOf(watched);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // The combo box forwards its keys to its line edit; they are looked at once.
        if (qobject_cast<QLineEdit*>(watched) && qobject_cast<QComboBox*>(fieldWidget(field)))
            break;
        QLineEdit* edit = lineEditOf(field);
        const QString text = edit ? edit->text() : QString();
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (auto* combo = qobject_cast<QComboBox*>(watched);
                combo && combo->view()->isVisible())
                break; // Enter picks from the open list
            // Enter on a name that is not in the list opens the category dialog instead of moving
            // on.
            if (field == EntryField::Name && isNewName(text)) {
                chooseNewName(text);
                return true;
            }
            // Enter is consumed even when the entry decides not to move.
            if (m_entry.movesOnEnter(field, text))
                moveOn(field);
            return true;
        }
        // Only listed names are taken as they are: Tab with a new one asks
        // for its category as Enter does.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            field == EntryField::Name && isNewName(text)) {
            chooseNewName(text);
            return true;
        }
        // Backspace in an empty field jumps back to the field the entry names; with no target, the
        // key acts normally.
        if (key->key() == Qt::Key_Backspace && text.trimmed().isEmpty()) {
            if (const std::optional<EntryField> back = m_entry.backspaceTarget(field)) {
                focusField(*back);
                return true;
            }
        }
        break;
    }
    case QEvent::FocusIn:
        // For a combo field, only the box's FocusIn counts and its line edit's is skipped, so the
        // input method is switched once.
        if (!qobject_cast<QLineEdit*>(watched) || !qobject_cast<QComboBox*>(fieldWidget(field)))
            switchInputMethod(field);
        break;
    // leaveField adds a value that is new to its list, both to the combo and to the view's pick
    // list.
    case QEvent::FocusOut:
        // A new name joins the list only with its category (Enter, Tab, or
        // when the row is added), never by clicking elsewhere.
        if ((!qobject_cast<QLineEdit*>(watched) || !qobject_cast<QComboBox*>(fieldWidget(field))) &&
            !(field == EntryField::Name && isNewName(lineEditOf(field)->text())))
            leaveField(field);
        break;
    case QEvent::MouseButtonDblClick:
        // Only fields marked as toggling react. The stop is flipped, repainted and saved at once.
        if (RecordEntry::def(field).toggles) {
            m_entry.toggleStop(field);
            paintStop(field);
            storeStops();
        }
        break;
    case QEvent::MouseButtonPress:
        if (field == EntryField::Size || field == EntryField::Expression)
            countClick();
        break;
    default:
        break;
    }
    // Events not swallowed above are passed on.
    return QDialog::eventFilter(watched, event);
}

bool RecordEntryDialog::isNewName(const QString& text) const
{
    // Trimmed and compared without regard to case. A blank text is never a new name.
    return !text.trimmed().isEmpty() &&
           !m_entry.list(EntryField::Name).contains(text.trimmed(), Qt::CaseInsensitive);
}

// A name that is not in the list is given its category first.
bool RecordEntryDialog::chooseNewName(const QString& text, std::optional<EntryField> next)
{
    // A modal dialog, with the trimmed text filled in as the name.
    CategoryChoiceDialog choice(text.trimmed(), this);
    // If the dialog is cancelled or the entry refuses the name, false is returned and nothing
    // changes.
    if (choice.exec() != QDialog::Accepted || !m_entry.chooseName(choice.name(), choice.category()))
        return false;
    // The name joins the view's pick list, and the lists are reloaded so that the combo offers it.
    if (m_view)
        m_view->addPickValue(RecordEntry::def(EntryField::Name).column,
                             m_entry.text(EntryField::Name));
    loadLists();
    loadFields();
    // Without an explicit target, the focus goes to the next stop after Name; the "其他..." path
    // passes Size.
    focusOnReturn(next.value_or(m_entry.nextStop(EntryField::Name)));
    return true;
}

void RecordEntryDialog::leaveField(EntryField field)
{
    QLineEdit* edit = lineEditOf(field);
    // Nothing happens without an edit or a view, or when the entry's noteValue returns false.
    if (!edit || !m_entry.noteValue(field, edit->text()) || !m_view)
        return;
    const QString value = edit->text().trimmed();
    auto* combo = static_cast<QComboBox*>(fieldWidget(field));
    m_loading = true;
    // The value goes to the front of the drop-down, with m_loading set around the change.
    combo->insertItem(0, value);
    combo->setEditText(value);
    m_loading = false;
    m_view->addPickValue(RecordEntry::def(field).column, value);
}

// A field that stops is drawn in the window colour, one that does not in the
// inactive border colour.
void RecordEntryDialog::paintStop(EntryField field)
{
    QWidget* widget = fieldWidget(field);
    // The application palette for the widget is used, not the widget's own palette, which setBase
    // has changed. Toggling back therefore restores the standard colour.
    const QPalette standard = QApplication::palette(widget);
    const QColor colour = m_entry.stops(field)
                              ? standard.color(QPalette::Base)
                              : standard.color(QPalette::Inactive, QPalette::Window);
    setBase(widget, colour);
    // A combo's line edit is painted too, since it draws its own background.
    if (QLineEdit* edit = lineEditOf(field))
        setBase(edit, colour);
}

void RecordEntryDialog::switchInputMethod(EntryField field)
{
    const std::optional<bool> wanted = wantsInputMethod(field);
    // Nothing happens when the option is off, the field has no preference, or the state already
    // matches.
    if (!m_entry.options().autoInputMethod || !wanted || *wanted == m_inputMethodOn)
        return;
    m_inputMethodOn = *wanted;
    ++m_inputMethodSwitches;
    // Qt lets the input method follow the field's hints; it is told to look again.
    QGuiApplication::inputMethod()->update(Qt::ImHints | Qt::ImEnabled);
}

// ---- adding, moving, cancelling ---------------------------------------------

void RecordEntryDialog::syncTexts()
{
    for (const EntryFieldDef& d : RecordEntry::fields()) {
        // The quantity is skipped, because it is computed and never typed.
        if (QLineEdit* edit = lineEditOf(d.field); edit && d.field != EntryField::Quantity)
            m_entry.setText(d.field, edit->text());
    }
}

void RecordEntryDialog::addRow()
{
    if (!m_view || !m_view->document())
        return;
    syncTexts();
    // A new name must get its category before the row is added; cancelling that dialog cancels the
    // add.
    if (const QString name = lineEditOf(EntryField::Name)->text();
        isNewName(name) && !chooseNewName(name))
        return;
    // Values that are new in these fields join their lists before the row is stored.
    for (EntryField f : {EntryField::Name, EntryField::Size, EntryField::Location,
                         EntryField::System, EntryField::Remark, EntryField::Code})
        leaveField(f);
    bool added = false;
    try {
        added = m_entry.add(m_prompter);
    } catch (const Failure& failure) {
        m_prompter.error(QString(), failure.message());
        return;
    }
    if (!added)
        return;
    loadFields();
    showRow();
    // After a row is added, the focus moves on from Add to the entry's next stop.
    moveOn(EntryField::Add);
}

// The grid shows the row just stored or opened.
void RecordEntryDialog::showRow()
{
    if (m_view)
        m_view->showCurrentDetailRow();
}

void RecordEntryDialog::navigate(int delta)
{
    try {
        // Only a move that happened reloads the fields and moves the grid.
        if (m_entry.moveBy(delta, m_prompter)) {
            loadFields();
            showRow();
        }
    } catch (const Failure& failure) {
        m_prompter.error(QString(), failure.message());
    }
}

void RecordEntryDialog::cancelRowChange()
{
    // The entry's changes are dropped and the fields show the row as it was.
    m_entry.revert();
    loadFields();
}

// Every 15th click into the size or the expression flashes the hint bar.
void RecordEntryDialog::countClick()
{
    // The 15th, 30th and every further 15th click starts a flash, and each flash restarts its tick
    // count at zero.
    if (++m_clicks % 15 != 0)
        return;
    m_flashTicks = 0;
    m_flash->start();
}

void RecordEntryDialog::flashTick()
{
    QPalette palette = m_hint->palette();
    // The 16th tick ends the flash and restores the resting colour.
    if (++m_flashTicks > 15) {
        m_flash->stop();
        palette.setColor(QPalette::Window, kHintColour);
    } else {
        auto* random = QRandomGenerator::global();
        palette.setColor(QPalette::Window,
                         QColor(random->bounded(255), random->bounded(255), random->bounded(255)));
    }
    m_hint->setPalette(palette);
}

// Stores the row as it stands; a storage failure is shown and the row is kept.
void RecordEntryDialog::settleQuietly()
{
    try {
        m_entry.settle(m_prompter, false);
    } catch (const Failure& failure) {
        m_prompter.error(QString(), failure.message());
    }
}

// ---- leaving ------------------------------------------------------------------

void RecordEntryDialog::copyNamesToWindow()
{
    // The view receives the entry's name list, so names added here stay in the project window.
    if (m_view)
        m_view->setEntryNames(m_entry.list(EntryField::Name));
}

// Losing the focus without a quantity expression drops what was typed into
// an existing row; a new row is kept for the user's return, as it is not stored.
void RecordEntryDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Only activation changes of a visible dialog are handled.
    if (event->type() != QEvent::ActivationChange || !isVisible())
        return;
    if (isActiveWindow()) {
        followCurrentRow();
        if (m_focusOnReturn)
            focusField(*std::exchange(m_focusOnReturn, std::nullopt));
        return;
    }
    if (!m_entry.isAppending() && m_entry.text(EntryField::Expression).trimmed().isEmpty()) {
        m_entry.revert();
        loadFields();
    }
    copyNamesToWindow();
}

// Editing a row that is left as it was, the dialog takes the row the user
// went to in the grid meanwhile.
void RecordEntryDialog::followCurrentRow()
{
    Document* document = m_view ? m_view->document() : nullptr;
    if (!document || m_entry.isAppending() || m_entry.isChanged())
        return;
    const Table& detail = document->project().detail();
    const int current = detail.currentIndex();
    if (current < 0 || current >= detail.viewSize())
        return;
    const qint64 rowid = detail.viewRow(current).rowid;
    // A rowid of 0, or the row already in hand, leaves the entry alone.
    if (rowid != 0 && rowid != m_entry.rowid()) {
        m_entry.startEdit(rowid);
        loadFields();
    }
}

void RecordEntryDialog::reject()
{
    // Escape also goes through close(), so it settles the row just as the close button does.
    close();
}

void RecordEntryDialog::closeEvent(QCloseEvent* event)
{
    // A dialog that is unbound, or being released, closes at once without settling.
    if (m_closing || !m_view) {
        event->accept();
        return;
    }
    syncTexts();
    RecordEntry::Settled settled = RecordEntry::Settled::Refused;
    try {
        settled = m_entry.settle(m_prompter, true);
    } catch (const Failure& failure) {
        m_prompter.error(QString(), failure.message());
    }
    if (settled == RecordEntry::Settled::Refused) {
        event->ignore(); // what was typed stays for the user to finish or clear
        return;
    }
    copyNamesToWindow();
    // The view is held locally, because m_view is cleared before the refresh is requested.
    ProjectView* view = m_view;
    bindDocument(nullptr);
    m_view = nullptr;
    event->accept();
    view->requestRefresh();
}
