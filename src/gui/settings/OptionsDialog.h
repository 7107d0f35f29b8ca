#pragma once

#include "core/storage/Options.h"
#include "gui/common/AppSwitches.h"

#include <QDialog>
#include <QHash>

class Document;
class GuiPrompter;
class Project;
class ProjectView;
class QCheckBox;
class QListWidget;
class QRadioButton;
class QTabWidget;

// "工程量计算、汇总选项设置": the project's options by page and group as the
// table of options lays them out, the application switches, and the list of
// the detail grid's columns with their visibility.
class OptionsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit OptionsDialog(QWidget* parent = nullptr);

    // Shows the options of the view's project and the switches; on "确定"
    // stores them and applies their effects. Either way the detail grid's
    // columns follow the column list. True when confirmed.
    bool execFor(ProjectView& view, AppSwitches& switches);

    // Controls by option, for the window and for tests.
    QCheckBox* checkBox(Option id) const { return m_checks.value(id); }
    QRadioButton* radioItem(Option id, int item) const;
    QCheckBox* switchBox(int index) const { return m_switches[index]; }
    QListWidget* columnList() const { return m_columns; }
    QTabWidget* pages() const { return m_pages; }

    // The controls and the values they stand for.
    void showOptions(const Project& project);
    void storeOptions(Document& document) const;
    bool controlValue(Option id) const;
    void showSwitches(const AppSwitches& switches);
    void storeSwitches(AppSwitches& switches) const;

public slots:
    // "默认(&M)": every option control to the table's default.
    void restoreDefaults();

private:
    QWidget* buildPage(const QString& page);
    void setControlValue(Option id, bool on);
    void fillColumnList(ProjectView& view);
    void applyColumnList(ProjectView& view) const;

    QTabWidget* m_pages = nullptr;
    QHash<Option, QCheckBox*> m_checks;
    QHash<Option, QPair<QRadioButton*, QRadioButton*>> m_radios;
    QCheckBox* m_switches[3] = {};
    QListWidget* m_columns = nullptr;
};

// The effects of confirmed options on a project view: `isbfs` switches the
// summary's mode (asking, when the progress table is empty, whether to fill
// it), the project is marked modified and "汇总" waits for the next
// calculation.
void ApplyConfirmedOptions(ProjectView& view, bool progressMode);
