/*
 * Keeps a rich-text label of result warnings current. Document state changes and every change of
 * the detail model restart a 300 ms single-shot timer, and only its timeout recounts, so a burst
 * of edits costs one count. refresh stops any pending timer, shows nothing while the document is
 * gone or busy, and otherwise joins the red unmatched-row count and the mixed-category notice with
 * line breaks.
 */
#include "gui/project/ResultsNotice.h"

#include "core/calc/LiveResults.h"
#include "core/calc/NameCategories.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"

#include <QAbstractItemModel>

ResultsNotice::ResultsNotice(Document& document, QAbstractItemModel& detail, QWidget* parent)
    : QLabel(parent), m_document(&document)
{
    setObjectName(QStringLiteral("resultsnotice"));
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    m_pause.setSingleShot(true);
    m_pause.setInterval(300);
    connect(&m_pause, &QTimer::timeout, this, &ResultsNotice::refresh);
    connect(&document, &Document::stateChanged, this, &ResultsNotice::refreshSoon);
    connect(&detail, &QAbstractItemModel::dataChanged, this, &ResultsNotice::refreshSoon);
    connect(&detail, &QAbstractItemModel::rowsInserted, this, &ResultsNotice::refreshSoon);
    connect(&detail, &QAbstractItemModel::rowsRemoved, this, &ResultsNotice::refreshSoon);
    connect(&detail, &QAbstractItemModel::modelReset, this, &ResultsNotice::refreshSoon);
    refresh();
}

void ResultsNotice::refresh()
{
    m_pause.stop();
    if (!m_document || m_document->isBusy()) {
        clear();
        return;
    }
    Project& project = m_document->project();
    QStringList parts;
    if (const int unmatched = CountUnmatchedRows(project))
        parts << QStringLiteral("<span style=\"color:#c00000\">%1 条记录未匹配</span>")
                     .arg(unmatched);
    const QString mixed = MixedCategoryNotice(project, m_document->ductCategory());
    if (!mixed.isEmpty())
        parts << mixed.toHtmlEscaped();
    setText(parts.join(QStringLiteral("<br>")));
}
