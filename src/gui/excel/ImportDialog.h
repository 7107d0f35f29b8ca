#pragma once

#include "core/excel/ExcelImport.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class GuiPrompter;
class ProjectView;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTableView;
class SheetPreviewModel;
class Workbook;
class WorkbookFileReader;

// The Excel import dialog (TForm8): reads a workbook (.xls, .xlsx, .ods) or
// separated text (.csv), previews a sheet, offers to skip its headings, lets
// the user give the sheet columns A … K their roles, appends the rows to the
// detail table of a project view and tells what it imported and skipped. Created once per frame; it
// keeps the file, the sheets and the roles from one use to the next.
class ImportDialog : public QDialog
{
    Q_OBJECT
public:
    // Asks for the workbook to read: the path, or empty when cancelled.
    using FileChooser =
        std::function<QString(QWidget* parent, const QString& current, const QString& filter)>;

    explicit ImportDialog(GuiPrompter& prompter, QWidget* parent = nullptr);
    ~ImportDialog() override;

    static QString fileFilter();

    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    // The project view the rows go to; it refreshes when the dialog closes.
    void setTarget(ProjectView* view);
    // Shows the dialog modally for the view.
    int execFor(ProjectView& view);

    // Reads a workbook as 打开 does after the file was chosen.
    bool readWorkbook(const QString& path);
    ColumnRoles roles() const;
    // The first sheet row imported: past the headings when they are skipped.
    int firstRow() const;
    QComboBox* roleList(int column) const { return m_roleLists.at(column); }

public slots:
    void chooseWorkbook();
    void runImport();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    QWidget* buildRoleStrip();
    void buildPreview();
    void fillTabs();
    void showSheet(int sheet);
    void offerToSkipHeadings(int sheet);
    // The mapping of a successful import, for the next sheet of this layout.
    void rememberRoles();
    void placeRoleLists();
    void updateImportEnabled();
    int currentSheet() const;
    const Workbook& workbook() const;

    GuiPrompter& m_prompter;
    FileChooser m_chooseFile;
    QPointer<ProjectView> m_target;
    std::unique_ptr<WorkbookFileReader> m_reader;
    QLineEdit* m_fileName = nullptr;
    QPushButton* m_openButton = nullptr;
    QPushButton* m_importButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QWidget* m_roleStrip = nullptr;
    QList<QComboBox*> m_roleLists;
    QTableView* m_grid = nullptr;
    SheetPreviewModel* m_preview = nullptr;
    QTabBar* m_tabs = nullptr;
    QCheckBox* m_skipHeading = nullptr;
    int m_headingRow = -1;
};
