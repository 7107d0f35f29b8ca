#pragma once

#include <QLabel>
#include <QPointer>
#include <QTimer>

class Document;
class QAbstractItemModel;

// The line beside the duct category choice that tells what the results do
// not show by themselves: rows without a match item ("N 条记录未匹配", red)
// and rows computed against their name's duct category. It is counted again
// a moment after the rows or the category change, not on every keystroke.
class ResultsNotice : public QLabel
{
    Q_OBJECT
public:
    ResultsNotice(Document& document, QAbstractItemModel& detail, QWidget* parent);

    // Counts now instead of after the pause.
    void refresh();

private:
    void refreshSoon() { m_pause.start(); }

    QPointer<Document> m_document;
    QTimer m_pause;
};
