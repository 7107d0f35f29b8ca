#pragma once

#include <QDialog>

// 关于本软件: the program title, its version and what it does.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    static QString description();
};
