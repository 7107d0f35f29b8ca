#pragma once

#include "gui/common/ActionRegistry.h"

class QMainWindow;
class QMenu;

// The menus of the main window with their captions, names, shortcuts and
// visibility; hidden entries keep their shortcuts on the window.
class FrameMenus : public ActionRegistry
{
public:
    explicit FrameMenus(QMainWindow* window);

    QMenu* fileMenu() const { return m_file; }
    QMenu* recentMenu() const { return m_recent; }
    QMenu* windowMenu() const { return m_window; }
    // The menu the project window's menus are inserted before.
    QAction* mergePoint() const;

private:
    void buildFileMenu();
    void buildFilePrintEntries();
    void buildSetupMenu();
    void buildWindowMenu();
    void buildAboutMenu();

    QMainWindow* m_mainWindow;
    QMenu* m_file = nullptr;
    QMenu* m_recent = nullptr;
    QMenu* m_setup = nullptr;
    QMenu* m_window = nullptr;
};
