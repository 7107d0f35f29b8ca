#pragma once

#include <QMainWindow>
#include <memory>

class FrameMenus;
class GuidePanel;
class QDockWidget;
class GuiPrompter;
class Project;
class ProjectView;
class ProjectWindow;
class QLabel;
class RowClipboard;
class QMdiArea;
class QMdiSubWindow;
class QUrl;
class QDragEnterEvent;
class QDropEvent;
class ModelessWindows;
class SetupDialogs;
class Workspace;

// The frame "Veltrano": project windows in an MDI area, the menus, the status
// bar, and the file commands over the workspace.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    MainWindow(Workspace& workspace, GuiPrompter& prompter, QWidget* parent = nullptr);
    ~MainWindow() override;

    FrameMenus& menus() const { return *m_menus; }
    SetupDialogs& setupDialogs() const { return *m_setup; }
    ModelessWindows& modelessWindows() const { return *m_windows; }
    QMdiArea* mdiArea() const { return m_mdi; }
    QList<ProjectWindow*> projectWindows() const;
    ProjectWindow* activeProjectWindow() const;
    ProjectView* activeProjectView() const;
    // A panel's text as the user reads it (without the markup of colours).
    QString statusPanelText(int panel) const;
    // A line in the first panel about what a command did.
    void showNotice(const QString& text);
    static QString restingText();
    // The user guide shipped in the program's folder.
    static QString guidePath(const QString& exeFolder);
    // "frame" or "project": where F1 opens the guide.
    QString helpSection() const;

    // Settings are read and written here; by default the user's own.
    void setSettingsFile(const QString& path);
    // What the last run left: the recent files, the switches, the frame's
    // size and place. False when no geometry was kept.
    bool readSettings();
    // The row clipboard's state, for enabling paste.
    void setRowClipboardHasRows(bool hasRows);

    // The frame's first showing: recovery, the files named, an untitled project.
    void startUp(const QStringList& arguments);
    // A later start handed this text over.
    void receiveHandOver(const QString& text);

public slots:
    void newProject();
    void openProjects();
    void openFile(const QString& path);
    void saveProject();
    void saveProjectAs();
    void closeActiveProject();
    void updateMenus();
    void showAbout();
    void showHelp();        // the guide from its start
    void showContextHelp(); // F1: the guide at the active window's section
    void showReadme();
    void cascade();
    void tileStacked();    // "水平平铺"
    void tileSideBySide(); // "垂直平铺"

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildStatusBar();
    void readClipboard();
    void buildGuide();
    void refreshGuide(ProjectWindow* window);
    void connectActions();
    void showProject(Project* project);
    QMdiSubWindow* subWindowOf(Project* project) const;
    void subWindowActivated(QMdiSubWindow* window);
    void mergeMenus(ProjectWindow* window);
    void rebuildRecentMenu();
    void rebuildWindowList();
    bool closeAllProjects();
    void writeSettings();
    void openIfExists(const QString& path);
    void importWorkbook(const QString& path);
    void removeMissingRecentFiles();
    void associateProjectFiles();
    void tile(QList<QRect> (*arrange)(const QRect&, int));
    void keepWindowsInside(const QRect& oldArea);
    void openGuide(const QString& section);
    void openWithDesktop(const QUrl& url);

    Workspace& m_workspace;
    GuiPrompter& m_prompter;
    std::unique_ptr<FrameMenus> m_menus;
    QMdiArea* m_mdi = nullptr;
    QLabel* m_panels[3] = {};
    ProjectWindow* m_merged = nullptr;
    bool m_clipboardHasRows = false;
    bool m_clipboardHasText =
        false; // kept, since asking the system clipboard may take a round trip
    std::unique_ptr<RowClipboard> m_rowClipboard; // shared by all project windows
    SetupDialogs* m_setup = nullptr;
    ModelessWindows* m_windows = nullptr;
    GuidePanel* m_guide = nullptr;
    QDockWidget* m_guideDock = nullptr;

public:
    GuidePanel* guidePanel() const { return m_guide; }
    QDockWidget* guideDock() const { return m_guideDock; }
};
