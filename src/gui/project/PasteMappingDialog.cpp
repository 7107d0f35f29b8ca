/*
 * Builds a modal dialog that previews the first pasted rows. Each pasted column gets its own role
 * combo box, and there is a check box for the heading line. The combo boxes start from a suggested
 * mapping, and mapping() reads them back in column order. Every change of role re-asks
 * TablePaste::isComplete whether the paste button may be enabled.
 */
#include "gui/project/PasteMappingDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The preview shows no more lines than fit a glance.
const int kPreviewLines = 20;

// Entry i of a column's list is the role with the number i.
// A, B, ... Z, AA, AB, ... as a spreadsheet heads its columns.
QString columnLetters(int column)
{
    QString letters;
    // This is bijective base 26. For column 27, n is 28, which gives 'B'; n then becomes 1, which
    // prepends 'A', giving "AB". Column 25 gives "Z", and column 26 gives "AA".
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

} // namespace

PasteMappingDialog::PasteMappingDialog(const TabularText::Rows& rows, const PasteMapping& suggested,
                                       QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("pastemapping"));
    setWindowTitle(QStringLiteral("指定粘贴的数据列"));
    auto* layout = new QVBoxLayout(this);
    auto* hint =
        new QLabel(QStringLiteral("剪贴板中的数据列不能自动对应到明细表，请在下面的选择框中"
                                  "指定各列的内容，至少需要指定名称和数量两列，"
                                  "最多可指定10列。"),
                   this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    // The preview is built before the heading box and the paste button exist. It therefore must
    // not read them; updatePasteButton guards against the null m_paste.
    layout->addWidget(buildPreview(rows, suggested), 1);
    m_heading = new QCheckBox(QStringLiteral("第一行是标题行，不粘贴"), this);
    m_heading->setObjectName(QStringLiteral("pasteheading"));
    m_heading->setChecked(suggested.headingLine);
    layout->addWidget(m_heading);
    auto* buttons = new QDialogButtonBox(this);
    m_paste = buttons->addButton(QStringLiteral("粘贴(&P)"), QDialogButtonBox::AcceptRole);
    m_paste->setObjectName(QStringLiteral("pasteok"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("pastecancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The combo boxes were given their indices before their signals were connected, so the
    // button's first state has to be worked out here.
    updatePasteButton();
    resize(640, 420);
}

// One list per pasted column over its first lines.
QWidget* PasteMappingDialog::buildPreview(const TabularText::Rows& rows,
                                          const PasteMapping& suggested)
{
    // The number of columns comes from the suggested roles, not from the rows, so the preview has
    // as many columns as the mapping has roles.
    const int columns = int(suggested.roles.size());
    const int lines = std::min(int(rows.size()), kPreviewLines);
    // Table row 0 holds the role combo boxes, so pasted line r sits in table row r + 1.
    auto* preview = new QTableWidget(lines + 1, columns, this);
    preview->setObjectName(QStringLiteral("pastepreview"));
    preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview->setSelectionMode(QAbstractItemView::NoSelection);
    QStringList letters;
    for (int c = 0; c < columns; ++c) {
        letters.append(columnLetters(c));
        auto* list = new QComboBox(preview);
        list->setObjectName(QStringLiteral("pasterole%1").arg(c));
        list->addItems(columnRoleCaptions());
        // The combo box index is the role's number, so the captions from columnRoleCaptions must
        // stay in the role order. mapping() converts the index back the same way.
        list->setCurrentIndex(int(suggested.roles[c]));
        connect(list, &QComboBox::currentIndexChanged, this,
                &PasteMappingDialog::updatePasteButton);
        preview->setCellWidget(0, c, list);
        m_roleLists.append(list);
        for (int r = 0; r < lines; ++r)
            preview->setItem(r + 1, c, new QTableWidgetItem(rows[r].value(c)));
    }
    preview->setHorizontalHeaderLabels(letters);
    preview->verticalHeader()->hide();
    return preview;
}

PasteMapping PasteMappingDialog::mapping() const
{
    PasteMapping mapping;
    // Roles are read in the order the lists were appended, which is the pasted column order.
    for (const QComboBox* list : m_roleLists)
        mapping.roles.append(ColumnRole(list->currentIndex()));
    mapping.headingLine = m_heading->isChecked();
    return mapping;
}

void PasteMappingDialog::updatePasteButton()
{
    // This can be reached before the paste button exists; the check skips it until then.
    if (m_paste)
        m_paste->setEnabled(TablePaste::isComplete(mapping()));
}
