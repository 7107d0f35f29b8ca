#pragma once

#include <QDialog>

// "程序默认数据说明": where the default data come from.
class DataNotesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DataNotesDialog(QWidget* parent = nullptr);
    static QStringList lines();
};
