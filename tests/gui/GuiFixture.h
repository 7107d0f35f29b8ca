#pragma once

#include "ScriptedGuiPrompter.h"
#include "TestWorkspace.h"
#include "core/storage/Project.h"
#include "core/storage/Table.h"
#include "gui/common/AppSettings.h"
#include "gui/main/MainWindow.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/ProjectMenus.h"
#include "gui/project/ProjectWindow.h"
#include "support/TestFolder.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QItemSelectionModel>
#include <QPair>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <memory>
#include <type_traits>

// The frame a GUI test drives: a test folder, the prompter, a workspace over
// the build's templates and the main window, shown and active; projects with
// rows of the test's own, and the lookups most tests make. One per test
// function: start() in init(), finish() in cleanup().
template <typename ThePrompter = ScriptedGuiPrompter> class GuiFixture
{
public:
    // A detail row: column names with their values; the other columns stay empty.
    using Row = QList<QPair<const char*, QVariant>>;

    std::unique_ptr<TestFolder> folder;
    std::unique_ptr<ThePrompter> prompter;
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<MainWindow> window;

    // The folder, the prompter and the workspace, without a frame: for tests
    // of one project window or dialog. False without a working folder.
    // `prepare` runs on the new folder before anything else is made.
    bool startWorkspace(const std::function<void(const TestFolder&)>& prepare = {})
    {
        folder = std::make_unique<TestFolder>();
        // What the program remembers goes to the test's folder, never the user's.
        AppSettings::setFile(folder->file(QStringLiteral("settings.ini")));
        if (prepare)
            prepare(*folder);
        prompter = std::make_unique<ThePrompter>();
        workspace = makeTestWorkspace(*folder, *prompter);
        return workspace != nullptr;
    }

    // False when the working folder or the window could not be had.
    bool start(QSize size = QSize(1000, 700),
               const std::function<void(const TestFolder&)>& prepare = {})
    {
        return startWorkspace(prepare) && showFrame(size);
    }

    // The main window over the workspace, shown and active; its settings go
    // to the test's folder.
    bool showFrame(QSize size = QSize(1000, 700))
    {
        window = std::make_unique<MainWindow>(*workspace, *prompter);
        window->setSettingsFile(folder->file(QStringLiteral("settings.ini")));
        window->resize(size);
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }

    // Closes everything without close questions; false when the prompter's
    // script did not go as planned (a question nobody expected, an answer
    // left over). Prompters without a script always pass.
    bool finish()
    {
        bool finished = true;
        if constexpr (std::is_base_of_v<ScriptedGuiPrompter, ThePrompter>) {
            if (prompter) {
                for (const auto& text : prompter->unexpected)
                    qWarning() << "unexpected:" << text;
                finished = prompter->finished();
            }
        }
        if (window) {
            for (ProjectWindow* project : window->projectWindows()) {
                if (project->project())
                    project->project()->markSaved();
            }
        }
        window.reset();
        workspace.reset();
        prompter.reset();
        folder.reset();
        return finished;
    }

    // A new untitled project holding these rows, its pick lists built from
    // them as opening a file builds them, unmodified and active.
    ProjectWindow* newProject(const QList<Row>& rows = {})
    {
        window->newProject();
        ProjectWindow* project = window->activeProjectWindow();
        if (!project)
            return nullptr;
        addRows(project->project()->detail(), rows);
        if (!rows.isEmpty())
            project->rebuildPickLists();
        project->project()->markSaved();
        window->updateMenus();
        return project;
    }

    // Appends and posts the rows one by one, as typing them would.
    static void addRows(Table& detail, const QList<Row>& rows)
    {
        for (const Row& row : rows) {
            detail.append();
            for (const auto& [field, value] : row)
                detail.setValue(QString::fromLatin1(field), value);
            detail.post();
        }
    }

    QAction* action(ProjectWindow* project, const QString& name) const
    {
        return project->menus().action(name);
    }

    // Selects these rows of the detail grid (view positions) and nothing else.
    void select(ProjectWindow* project, const QList<int>& rows)
    {
        DetailGrid* grid = project->detailGrid();
        grid->clearSelection();
        for (int row : rows)
            grid->selectionModel()->select(grid->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        window->updateMenus();
    }

    // One column of the detail table's current view as text, in view order.
    static QStringList column(ProjectWindow* project, const char* field)
    {
        QStringList out;
        const Table& detail = project->project()->detail();
        const int at = detail.fieldIndex(QString::fromLatin1(field));
        for (int i = 0; i < detail.viewSize(); ++i)
            out.append(detail.rowValue(detail.viewRow(i), at).toString());
        return out;
    }

    // Runs `answer` on the next modal dialog once it shows. Polled rather than
    // waited for, so that a dialog opened later is met too.
    void whenModal(std::function<void(QWidget*)> answer)
    {
        auto* poll = new QTimer(window.get());
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            QPointer<QWidget> shown = modal;
            answer(modal);
            // A check that failed in `answer` leaves the dialog open; it is
            // closed so that the test goes on to report the failure.
            if (auto* dialog = qobject_cast<QDialog*>(shown.data()); dialog && dialog->isVisible())
                dialog->reject();
        });
        poll->start();
    }
};
