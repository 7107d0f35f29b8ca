/*
 * Lets the user pick a workbook or text table, preview one of its sheets, assign a role to each of
 * the first kImportColumns sheet columns, and append the rows to the target view's document. The
 * WorkbookFileReader is replaced as a whole on each read. fillTabs and showSheet then rebuild the
 * sheet tabs, the preview, the heading offer and the import button's state from the new reader.
 * The role lists sit in a strip above the preview and are moved over its header sections once the
 * dialog is shown. A successful import remembers the role mapping for that sheet layout, and every
 * close asks the target view to refresh.
 */
#include "gui/excel/ImportDialog.h"

#include "core/Failure.h"
#include "core/editing/RowCommands.h"
#include "core/excel/WorkbookFileReader.h"
#include "core/storage/Document.h"
#include "gui/common/AppSettings.h"
#include "gui/common/GuiPrompter.h"
#include "gui/common/MessageBoxPrompter.h"
#include "gui/excel/PreviewCellDelegate.h"
#include "gui/excel/SheetPreviewModel.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/ProjectView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Pixel sizes of the preview: the row-number column, each data column, each row (the header uses
// the same height), and the grid's fixed height.
constexpr int kRowNumberWidth = 20;
constexpr int kColumnWidth = 64;
constexpr int kRowHeight = 21;
constexpr int kPreviewHeight = 340;

// Returns the chosen path, or empty when the dialog is cancelled or nothing is selected.
QString chooseWithFileDialog(QWidget* parent, const QString& current, const QString& filter)
{
    QFileDialog dialog(parent, QStringLiteral("打开"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(MessageBoxPrompter::nameFilters(filter));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("打开(&O)"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
    // The current file is preselected; without one, the folder last remembered for imports is
    // opened.
    if (!current.isEmpty())
        dialog.selectFile(current);
    else if (const QString folder = AppSettings::lastFolder(QStringLiteral("import"));
             !folder.isEmpty())
        dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // The chosen file is passed to rememberFolder under the same key read above.
    AppSettings::rememberFolder(QStringLiteral("import"), dialog.selectedFiles().constFirst());
    return dialog.selectedFiles().constFirst();
}

// The hourglass while a workbook is read or imported.
class BusyCursor
{
public:
    // The cursor is restored when the scope ends, including when runImport leaves through an
    // exception.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// m_reader starts out empty so that workbook() is always valid; the first fillTabs therefore shows
// a single "Sheet1" tab.
ImportDialog::ImportDialog(GuiPrompter& prompter, QWidget* parent)
    : QDialog(parent), m_prompter(prompter), m_chooseFile(chooseWithFileDialog),
      m_reader(std::make_unique<WorkbookFileReader>(kImportColumns))
{
    setObjectName(QStringLiteral("TForm8"));
    setWindowTitle(
        QStringLiteral("从EXCEL文件导入到工程量明细表，支持 .xls、.xlsx、.csv、.ods 文件"));
    buildControls();
    fillTabs();
    showSheet(0);
}

ImportDialog::~ImportDialog() = default;

QString ImportDialog::fileFilter()
{
    // Captions and their patterns alternate, separated by "|".
    return QStringLiteral("表格文件 (*.xls *.xlsx *.ods *.csv *.tsv *.txt)|"
                          "*.xls *.xlsx *.ods *.csv *.tsv *.txt|All files (*.*)|*.*");
}

void ImportDialog::setTarget(ProjectView* view)
{
    // Being a QPointer, m_target becomes null if the view is destroyed; runImport and done both
    // check it.
    m_target = view;
}

int ImportDialog::execFor(ProjectView& view)
{
    setTarget(&view);
    return exec();
}

// ---- building -------------------------------------------------------------------

void ImportDialog::buildControls()
{
    auto* label1 = new QLabel(QStringLiteral("请选择要导入的EXCEL文件："), this);
    label1->setObjectName(QStringLiteral("Label1"));
    m_fileName = new QLineEdit(this);
    m_fileName->setObjectName(QStringLiteral("edFilename"));
    m_fileName->setReadOnly(true);
    // autoDefault is off, so a focused button does not become the dialog's default and Enter does
    // not press it.
    auto button = [this](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    m_openButton = button(QStringLiteral("BitBtn1"), QStringLiteral("打开(&O)..."));
    m_importButton = button(QStringLiteral("Button3"), QStringLiteral("导入(&D)"));
    m_closeButton = button(QStringLiteral("Button4"), QStringLiteral("关闭(&C)"));
    connect(m_openButton, &QPushButton::clicked, this, &ImportDialog::chooseWorkbook);
    connect(m_importButton, &QPushButton::clicked, this, &ImportDialog::runImport);
    // Closing rejects the dialog, and done still refreshes the target.
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(label1);
    fileRow->addWidget(m_fileName, 1);
    fileRow->addWidget(m_openButton);
    fileRow->addWidget(m_importButton);
    fileRow->addWidget(m_closeButton);

    auto* label2 = new QLabel(
        QStringLiteral("请在下面的选择框中对应指定要导入的数据列，至少需要指定名称、规格、数量三"
                       "列。除数量一列只能唯一指定外，其他列可多选（如可在下表可同时指定两个规格"
                       "列进行导入,但只能导入EXCEL文件的前11列数据）。"),
        this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setWordWrap(true);
    m_skipHeading = new QCheckBox(this);
    m_skipHeading->setObjectName(QStringLiteral("skipHeading"));

    // buildPreview must come before buildRoleStrip, because the strip takes its width from
    // m_grid->minimumWidth().
    buildPreview();
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("TabSet"));
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setExpanding(false);
    // fillTabs blocks this signal, so only tab changes made by the user reach showSheet from here.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { showSheet(index); });

    auto* layout = new QVBoxLayout(this);
    // The dialog's size stays fixed at what the layout asks for.
    layout->setSizeConstraint(QLayout::SetFixedSize); // a fixed border
    layout->addLayout(fileRow);
    layout->addWidget(label2);
    layout->addWidget(m_skipHeading);
    layout->addWidget(buildRoleStrip());
    layout->addWidget(m_grid);
    layout->setSpacing(4);
    layout->addWidget(m_tabs);
}

// One pick-only list per sheet column, standing over the column's heading.
QWidget* ImportDialog::buildRoleStrip()
{
    m_roleStrip = new QWidget(this);
    const QStringList entries = columnRoleCaptions();
    for (int c = 0; c < kImportColumns; ++c) {
        auto* list = new QComboBox(m_roleStrip);
        list->setObjectName(QStringLiteral("ComboBox%1").arg(c + 1));
        list->addItems(entries);
        // The list starts with no entry; roles() treats both -1 and entry 0 as None.
        list->setCurrentIndex(-1);
        // The popup is made at least as wide as the closed list.
        list->view()->setMinimumWidth(list->sizeHint().width());
        connect(list, &QComboBox::currentIndexChanged, this, &ImportDialog::updateImportEnabled);
        m_roleLists.append(list);
    }
    // The strip is as wide as the grid and as tall as one list; placeRoleLists positions the lists
    // later.
    m_roleStrip->setFixedSize(m_grid->minimumWidth(), m_roleLists.first()->sizeHint().height());
    return m_roleStrip;
}

void ImportDialog::buildPreview()
{
    m_preview = new SheetPreviewModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("Grid"));
    m_grid->setModel(m_preview);
    m_grid->setItemDelegate(new PreviewCellDelegate(m_grid));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The horizontal scroll bar is never shown and the vertical one always is, so the width worked
    // out below always includes it.
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setMinimumSectionSize(1);
    m_grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* header = m_grid->horizontalHeader();
    header->setMinimumSectionSize(1);
    header->setFixedHeight(kRowHeight);
    header->setSectionsClickable(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    // Section 0 holds the row numbers, and sections 1 to DataColumns hold the sheet columns.
    header->resizeSection(0, kRowNumberWidth);
    for (int c = 1; c <= SheetPreviewModel::DataColumns; ++c)
        header->resizeSection(c, kColumnWidth);
    // The width covers the row-number column, every data column, both frame edges and the vertical
    // scroll bar, so every column fits without horizontal scrolling.
    const int width = kRowNumberWidth + SheetPreviewModel::DataColumns * kColumnWidth +
                      2 * m_grid->frameWidth() + m_grid->verticalScrollBar()->sizeHint().width();
    m_grid->setFixedSize(width, kPreviewHeight);
}

void ImportDialog::placeRoleLists()
{
    const QHeaderView* header = m_grid->horizontalHeader();
    // The header's x in dialog coordinates minus the strip's x gives the header's left edge inside
    // the strip, since the strip is a child of the dialog.
    const int left = header->mapTo(this, QPoint(0, 0)).x() - m_roleStrip->x();
    for (int c = 0; c < kImportColumns; ++c) {
        // List c sits over section c+1, skipping the row-number section.
        m_roleLists[c]->setGeometry(left + header->sectionViewportPosition(c + 1), 0,
                                    header->sectionSize(c + 1), m_roleStrip->height());
    }
}

// ---- the workbook ----------------------------------------------------------------

const Workbook& ImportDialog::workbook() const
{
    return m_reader->workbook();
}

int ImportDialog::currentSheet() const
{
    // When no tab is current, the index -1 becomes sheet 0.
    return qMax(0, m_tabs->currentIndex());
}

void ImportDialog::chooseWorkbook()
{
    // The shown name preselects the file; an empty result keeps the current workbook.
    const QString path = m_chooseFile(this, m_fileName->text(), fileFilter());
    if (!path.isEmpty())
        readWorkbook(path);
}

bool ImportDialog::readWorkbook(const QString& path)
{
    m_fileName->setText(QDir::toNativeSeparators(path));
    // The read goes into a new reader, so a failure never leaves the current one half-filled.
    auto reader = std::make_unique<WorkbookFileReader>(kImportColumns);
    bool read = false;
    {
        BusyCursor busy;
        read = reader->open(path);
    }
    // The error text is taken before a failed reader is dropped.
    const QString problem = reader->errorText();
    // A workbook that cannot be read leaves nothing to import.
    m_reader = read ? std::move(reader) : std::make_unique<WorkbookFileReader>(kImportColumns);
    fillTabs();
    showSheet(0);
    // The message comes only after the tabs and preview have been reset.
    if (!read)
        m_prompter.plain(problem);
    return read;
}

void ImportDialog::fillTabs()
{
    // Blocking signals keeps removeTab, addTab and setCurrentIndex from calling showSheet; callers
    // call showSheet(0) afterwards.
    const QSignalBlocker blocker(m_tabs);
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    QStringList names = workbook().sheetNames();
    // An empty workbook still shows one tab.
    if (names.isEmpty())
        names.append(QStringLiteral("Sheet1"));
    for (const QString& name : names)
        m_tabs->addTab(name);
    m_tabs->setCurrentIndex(0);
}

void ImportDialog::showSheet(int sheet)
{
    m_preview->setSheet(&workbook(), qMax(0, sheet));
    m_grid->scrollToTop();
    offerToSkipHeadings(qMax(0, sheet));
    updateImportEnabled();
}

// A row of headings found over the sheet's data is skipped unless the user says otherwise.
void ImportDialog::offerToSkipHeadings(int sheet)
{
    // headingRow gives -1 when no heading row is found.
    m_headingRow = headingRow(workbook(), sheet);
    const bool found = m_headingRow >= 0;
    m_skipHeading->setEnabled(found);
    m_skipHeading->setChecked(found);
    // The row is shown counting from 1, so heading row 0 reads "第 1 行".
    m_skipHeading->setText(found ? QStringLiteral("跳过标题行（第 %1 行）").arg(m_headingRow + 1)
                                 : QStringLiteral("跳过标题行"));
    // Lists nobody has set yet take the mapping last used for this kind of
    // sheet, else the roles the headings name.
    const ColumnRoles current = roles();
    // Once any list has a role, the user's choices are kept when the sheet changes.
    if (std::any_of(current.begin(), current.end(),
                    [](ColumnRole role) { return role != ColumnRole::None; }))
        return;
    const QList<int> remembered =
        AppSettings::importRoles(sheetLayout(workbook(), sheet, m_headingRow));
    // A remembered mapping is used only when it has exactly kImportColumns entries; entries of 0
    // or below clear the list.
    if (remembered.size() == kImportColumns) {
        for (int c = 0; c < kImportColumns; ++c)
            m_roleLists[c]->setCurrentIndex(remembered[c] > 0 ? remembered[c] : -1);
    } else if (found) {
        const ColumnRoles named = rolesFromHeadings(workbook(), sheet, m_headingRow);
        for (int c = 0; c < kImportColumns; ++c)
            m_roleLists[c]->setCurrentIndex(named[c] == ColumnRole::None ? -1 : int(named[c]));
    }
}

void ImportDialog::rememberRoles()
{
    QList<int> entries;
    for (ColumnRole role : roles())
        entries.append(int(role));
    // The key is built from the current sheet and heading row, in the same way offerToSkipHeadings
    // looks it up.
    AppSettings::rememberImportRoles(sheetLayout(workbook(), currentSheet(), m_headingRow),
                                     entries);
}

int ImportDialog::firstRow() const
{
    // With heading row 2 and the box checked, the import starts at row 3; unchecked, or with no
    // heading found (the box is then disabled and unchecked), it starts at row 0.
    return m_skipHeading->isChecked() ? m_headingRow + 1 : 0;
}

ColumnRoles ImportDialog::roles() const
{
    ColumnRoles roles{};
    for (int c = 0; c < kImportColumns; ++c) {
        const int entry = m_roleLists[c]->currentIndex();
        // The list index is used as the role, so the order of columnRoleCaptions must follow
        // ColumnRole.
        roles[c] = entry <= 0 ? ColumnRole::None : ColumnRole(entry);
    }
    return roles;
}

void ImportDialog::updateImportEnabled()
{
    // canImport decides from the chosen roles and the sheet's last used row.
    m_importButton->setEnabled(canImport(roles(), workbook().lastUsedRow(currentSheet())));
}

// ---- importing and closing -------------------------------------------------------

void ImportDialog::runImport()
{
    // Without a target view that has a project, the button does nothing.
    if (!m_target || !m_target->project())
        return;
    m_target->detailGrid()->setFocus();
    ImportReport report;
    try {
        BusyCursor busy;
        // Without a document, the report stays default, yet the dialog still closes as accepted.
        if (Document* document = m_target->document())
            report = importSheet(*document, workbook(), currentSheet(), roles(), firstRow());
    } catch (const Failure&) {
        // The rows posted before the failure stay; the window shows them.
        m_target->requestRefresh();
        // The dialog stays open after a failure, and the mapping is not remembered.
        m_prompter.plain(importFailedMessage());
        return;
    }
    rememberRoles();
    m_target->rebuildPickLists();
    // accept runs done, which refreshes the target; the report is shown after the dialog has
    // closed.
    accept();
    m_prompter.plain(report.message());
}

void ImportDialog::done(int result)
{
    // Every close (accept, reject or the close button) ends here, so the target always refreshes.
    QDialog::done(result);
    if (m_target)
        m_target->requestRefresh();
}

void ImportDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The layout is activated first so that the header positions are final before placeRoleLists
    // reads them.
    layout()->activate();
    placeRoleLists();
    updateImportEnabled();
}
