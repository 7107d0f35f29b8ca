/*
 * Builds the options dialog from the option table: one scrolled tab per page, each option of that
 * page becoming a check box or a two-item radio group, gathered into group boxes by caption. The
 * "常规" page adds the three application switches and the column list. Controls are held in hashes
 * by option id; showOptions, restoreDefaults, controlValue and storeOptions translate between them
 * and the project's boolean options. execFor fills the dialog from the view and runs it modally.
 * Only on confirmation does it store switches and options and apply their effects, while the
 * column list is applied either way.
 */
#include "gui/settings/OptionsDialog.h"

#include "core/storage/Document.h"
#include "core/storage/Project.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/ProjectView.h"
#include "gui/project/TableModel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Notes below the insulation methods of the two pages.
QStringList pageNotes(const QString& page)
{
    // Only the duct and water-pipe pages have notes; any other page gets none.
    if (page == QStringLiteral("风管类"))
        return {QStringLiteral("常用算量:风管面积*保温厚度/1000"),
                QStringLiteral("实际用量:(a+b+2*保温厚度)*保温厚度*管道长度/500000"),
                QStringLiteral("未考虑风管法兰条保温用量")};
    if (page == QStringLiteral("水管类"))
        return {
            QStringLiteral("定额用量:π*(管道外径+1.033*保温厚度)*1.033*保温厚度*管道长度/1000000"),
            QStringLiteral("理论用量:π*保温厚度*(管道外径+保温厚度)*管道长度/1000000")};
    return {};
}

bool progressTableOpen(Project& project)
{
    // The summary counts as the progress table when its table name equals this one, ignoring case.
    return project.summary().tableName().compare(QStringLiteral("gclhzbfs"), Qt::CaseInsensitive) ==
           0;
}

} // namespace

OptionsDialog::OptionsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("columnform"));
    setWindowTitle(QStringLiteral("工程量计算、汇总选项设置"));
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pagecontrol"));
    // Long pages scroll, so that the dialog fits a small screen.
    for (const QString& page : Options::pages()) {
        auto* scroll = new QScrollArea(m_pages);
        scroll->setWidget(buildPage(page));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // Each tab is titled by its page name, which buildPage also uses to select that page's
        // options.
        m_pages->addTab(scroll, page);
    }

    auto* buttons = new QDialogButtonBox(this);
    auto button = [this, buttons](const char* name, const QString& text,
                                  QDialogButtonBox::ButtonRole role) {
        QPushButton* b = buttons->addButton(text, role);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    QPushButton* ok = button("btnok", QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
    button("btncancel", QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    QPushButton* defaults =
        button("btndefault", QStringLiteral("默认(&M)"), QDialogButtonBox::ResetRole);
    QPushButton* help = button("btnhelp", QStringLiteral("帮助"), QDialogButtonBox::HelpRole);
    // The help button is created, with its object name, but kept hidden.
    help->hide();
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A reset-role button emits neither accepted nor rejected, so it is connected on its own.
    connect(defaults, &QPushButton::clicked, this, &OptionsDialog::restoreDefaults);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addWidget(buttons);
    resize(560, 440);
}

QWidget* OptionsDialog::buildPage(const QString& page)
{
    auto* widget = new QWidget(m_pages);
    auto* layout = new QVBoxLayout(widget);
    QHash<QString, QGroupBox*> groups;
    QHash<QGroupBox*, int> shownInGroup;
    // Returns the box for a caption, creating it with a grid layout and a shown count of zero the
    // first time, so options sharing a caption share one box, in the order first met.
    auto groupBox = [&](const QString& caption) {
        if (QGroupBox* box = groups.value(caption))
            return box;
        auto* box = new QGroupBox(caption, widget);
        new QGridLayout(box);
        layout->addWidget(box);
        groups.insert(caption, box);
        shownInGroup.insert(box, 0);
        return box;
    };
    if (page == QStringLiteral("常规")) {
        const QStringList captions = {QStringLiteral("启动时关联 .Vlt 工程文件"),
                                      QStringLiteral("启动时自动新建空文档"),
                                      QStringLiteral("自动计算、汇总")};
        const char* names[] = {"chkext", "chkautonew", "chkautojshz"};
        // The switches exist only once this page is built; showSwitches and storeSwitches
        // dereference them without a check.
        for (int i = 0; i < 3; ++i) {
            m_switches[i] = new QCheckBox(captions[i], widget);
            m_switches[i]->setObjectName(QLatin1String(names[i]));
            layout->addWidget(m_switches[i]);
        }
    }
    for (const OptionDef& def : Options::all()) {
        if (def.page != page)
            continue;
        if (def.kind == OptionDef::Radio) {
            QGroupBox* box = groupBox(def.group);
            auto* grid = static_cast<QGridLayout*>(box->layout());
            auto* group = new QButtonGroup(box);
            // A radio option has two items, ids 0 and 1, side by side in the first grid row of its
            // box.
            QRadioButton* items[2];
            for (int i = 0; i < 2; ++i) {
                items[i] = new QRadioButton(def.items[i], box);
                // Object names are the option key followed by _1 or _2.
                items[i]->setObjectName(def.key + QStringLiteral("_%1").arg(i + 1));
                group->addButton(items[i], i);
                grid->addWidget(items[i], 0, i);
            }
            m_radios.insert(def.id, {items[0], items[1]});
            // The page's notes take the rows below the radios, each spanning both columns.
            const QStringList notes = pageNotes(page);
            for (int i = 0; i < notes.size(); ++i) {
                auto* note = new QLabel(notes[i], box);
                grid->addWidget(note, i + 1, 0, 1, 2);
            }
            // A radio group's box follows its option's shown flag directly, not the count kept for
            // check boxes.
            box->setVisible(def.shown);
            continue;
        }
        QWidget* parent = def.group.isEmpty() ? widget : groupBox(def.group);
        auto* check = new QCheckBox(def.caption, parent);
        check->setObjectName(def.key);
        m_checks.insert(def.id, check);
        if (def.group.isEmpty()) {
            layout->addWidget(check);
        } else {
            auto* box = static_cast<QGroupBox*>(parent);
            auto* grid = static_cast<QGridLayout*>(box->layout());
            const int n = grid->count();
            // Grouped check boxes fill four to a row: with four widgets already in the grid (n =
            // 4), the next goes to row 1, column 0.
            grid->addWidget(check, n / 4, n % 4);
            // Only shown check boxes count toward keeping the group visible.
            if (def.shown)
                ++shownInGroup[box];
        }
        check->setVisible(def.shown);
    }
    // A group none of whose controls is shown stays hidden with them.
    for (auto it = shownInGroup.cbegin(); it != shownInGroup.cend(); ++it) {
        // A box holding radio buttons is never hidden here; its visibility was set from its
        // option.
        if (it.value() == 0 && it.key()->findChildren<QRadioButton*>().isEmpty())
            it.key()->hide();
    }
    // Checking one of two exclusive options unchecks the other.
    for (const OptionDef& def : Options::all()) {
        if (def.page != page || !def.excludes)
            continue;
        // The excluded option is captured by value and its check box looked up on each toggle;
        // nothing happens if it has none.
        const Option other = *def.excludes;
        connect(m_checks.value(def.id), &QCheckBox::toggled, this, [this, other](bool on) {
            if (on && m_checks.value(other))
                m_checks.value(other)->setChecked(false);
        });
    }
    if (page == QStringLiteral("常规")) {
        auto* label = new QLabel(QStringLiteral("选择要在工程量明细表中显示的列："), widget);
        layout->addWidget(label);
        m_columns = new QListWidget(widget);
        m_columns->setObjectName(QStringLiteral("chklstcolumn"));
        // Top-to-bottom flow with wrapping lays the columns out in 230×22 cells that reflow as the
        // list resizes.
        m_columns->setFlow(QListView::TopToBottom);
        m_columns->setWrapping(true);
        m_columns->setResizeMode(QListView::Adjust);
        m_columns->setGridSize(QSize(230, 22));
        layout->addWidget(m_columns, 1);
    } else {
        layout->addStretch(1);
    }
    return widget;
}

QRadioButton* OptionsDialog::radioItem(Option id, int item) const
{
    const auto pair = m_radios.value(id);
    // Any item other than 0 gives the second radio; an option without a radio group gives null.
    return item == 0 ? pair.first : pair.second;
}

bool OptionsDialog::controlValue(Option id) const
{
    if (QCheckBox* check = m_checks.value(id))
        return check->isChecked();
    // A radio group stores true for its first item.
    QRadioButton* first = radioItem(id, 0);
    // False when the option has neither a check box nor a radio group.
    return first && first->isChecked();
}

void OptionsDialog::setControlValue(Option id, bool on)
{
    if (QCheckBox* check = m_checks.value(id)) {
        check->setChecked(on);
        return;
    }
    // True checks the first item and false the second; the button group keeps the pair exclusive.
    if (QRadioButton* item = radioItem(id, on ? 0 : 1))
        item->setChecked(true);
}

void OptionsDialog::showOptions(const Project& project)
{
    // Set the exclusive pair without one unchecking the other on the way.
    for (const OptionDef& def : Options::all()) {
        if (QCheckBox* check = m_checks.value(def.id)) {
            const QSignalBlocker block(check);
            check->setChecked(project.option(def.id));
        } else {
            setControlValue(def.id, project.option(def.id));
        }
    }
}

// The changed options are one undoable step.
void OptionsDialog::storeOptions(Document& document) const
{
    // Every option except isbfs is written with its current control value, changed or not.
    document.edit(QStringLiteral("设置选项"), [&] {
        for (const OptionDef& def : Options::all()) {
            if (def.id != Option::isbfs) // the mode switch stores it
                document.setOption(def.key, controlValue(def.id));
        }
    });
}

void OptionsDialog::restoreDefaults()
{
    for (const OptionDef& def : Options::all()) {
        if (QCheckBox* check = m_checks.value(def.id)) {
            // As in showOptions, blocking keeps an exclusive partner from being unchecked while
            // defaults are set.
            const QSignalBlocker block(check);
            check->setChecked(def.defaultValue);
        } else {
            setControlValue(def.id, def.defaultValue);
        }
    }
}

void OptionsDialog::showSwitches(const AppSwitches& switches)
{
    m_switches[0]->setChecked(switches.registerExtension);
    m_switches[1]->setChecked(switches.autoCreateNew);
    m_switches[2]->setChecked(switches.autoCalculate);
}

void OptionsDialog::storeSwitches(AppSwitches& switches) const
{
    switches.registerExtension = m_switches[0]->isChecked();
    switches.autoCreateNew = m_switches[1]->isChecked();
    switches.autoCalculate = m_switches[2]->isChecked();
}

void OptionsDialog::fillColumnList(ProjectView& view)
{
    m_columns->clear();
    DetailGrid* grid = view.detailGrid();
    QAbstractItemModel* model = grid->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        auto* item =
            new QListWidgetItem(model->headerData(c, Qt::Horizontal).toString(), m_columns);
        // The model column number rides on the item, so applying does not depend on list order.
        item->setData(Qt::UserRole, c);
        // Items are checkable but not selectable.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // Checked means shown.
        item->setCheckState(grid->isColumnHidden(c) ? Qt::Unchecked : Qt::Checked);
    }
}

void OptionsDialog::applyColumnList(ProjectView& view) const
{
    DetailGrid* grid = view.detailGrid();
    for (int i = 0; i < m_columns->count(); ++i) {
        const QListWidgetItem* item = m_columns->item(i);
        grid->setColumnHidden(item->data(Qt::UserRole).toInt(), item->checkState() != Qt::Checked);
    }
}

bool OptionsDialog::execFor(ProjectView& view, AppSwitches& switches)
{
    Project* project = view.project();
    if (!project)
        return false;
    showOptions(*project);
    showSwitches(switches);
    fillColumnList(view);
    view.showDetailPage();
    // The dialog opens on its first tab each time.
    m_pages->setCurrentIndex(0);
    const bool confirmed = exec() == QDialog::Accepted;
    // The project is checked again, since the view may have lost it while the dialog ran.
    if (confirmed && view.project()) {
        storeSwitches(switches);
        storeOptions(*view.document());
        // The mode comes from the control, because storeOptions leaves isbfs out.
        ApplyConfirmedOptions(view, controlValue(Option::isbfs));
    }
    applyColumnList(view);
    return confirmed;
}

void ApplyConfirmedOptions(ProjectView& view, bool progressMode)
{
    Project* project = view.project();
    if (!project)
        return;
    // The mode is switched when either the open summary table or the stored option disagrees with
    // the wanted mode; for example, a stored true with the progress table not open still switches
    // to true.
    if (progressTableOpen(*project) != progressMode ||
        project->option(Option::isbfs) != progressMode)
        view.switchProgressMode(progressMode);
    project->markModified();
    if (Document* document = view.document())
        document->setSummaryAllowed(false);
    // Every project view goes through a full recalculation after confirmed options, whether or not
    // the mode changed.
    view.recalculateAll();
}
