/*
 * Starts the application. It sets the identity, translations and icon, then passes the first
 * command-line argument to an already running instance and exits if that instance takes it.
 * Otherwise it prepares the work folder, installs the calculators, shows the main window and runs
 * the event loop.
 */
#include "core/calc/LiveResults.h"
#include "core/calc/QuantityEvaluation.h"
#include "core/storage/ExeFolder.h"
#include "core/storage/Workspace.h"
#include "gui/common/AppIcon.h"
#include "gui/common/MessageBoxPrompter.h"
#include "gui/common/QtTranslations.h"
#include "gui/main/MainWindow.h"
#include "gui/main/SingleInstance.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veltrano"));
    QApplication::setOrganizationName(QStringLiteral("Korvalis"));
    QApplication::setApplicationVersion(QStringLiteral("0.1"));
    QtTranslations::installChinese(app);
    QApplication::setWindowIcon(AppIcon::icon());
    QGuiApplication::setDesktopFileName(QStringLiteral("veltrano"));
    const QStringList arguments = app.arguments().mid(1);

    SingleInstance instance;
    // When another instance accepts the hand-over, this process ends with success right away,
    // before any work folder is touched.
    if (instance.handOver(SingleInstance::handOverText(arguments.value(0))))
        return 0;

    MessageBoxPrompter prompter;
    Workspace workspace(exeFolder(), Workspace::defaultWorkFolder(), prompter);
    // A work folder that cannot be prepared stops start-up with exit code 1 after an error
    // message.
    if (!workspace.prepareWorkFolder()) {
        prompter.error(QString(), QStringLiteral("磁盘只读或锁定！"));
        return 1;
    }
    installQuantityEvaluator(workspace);
    installLiveResults(workspace);

    MainWindow window(workspace, prompter);
    prompter.setParentWidget(&window);
    // Listening starts only once the window exists, so every received hand-over has a window to
    // reach.
    instance.listen();
    QObject::connect(&instance, &SingleInstance::received, &window, &MainWindow::receiveHandOver);
    // The size and place the user left, else the whole work area.
    if (!window.readSettings())
        window.setGeometry(window.screen()->availableGeometry());
    window.show();
    // The zero-delay timer runs startUp after the event loop has started and the window is shown,
    // so opening files and creating projects happen with the frame already on screen.
    QTimer::singleShot(0, &window, [&window, arguments] { window.startUp(arguments); });
    return app.exec();
}
