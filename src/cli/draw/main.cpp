// veltrano-cli-draw: the commands of veltrano-cli that draw (print, chart),
// which veltrano-cli hands over to it.
#include "cli/CommandLine.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Printing draws text with fonts, which needs Qt Gui; on the offscreen
    // platform it needs no screen. Charts (also the summary report's last
    // page) are drawn by Qt Charts, whose items need the widgets' application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runCommandLine(argc, argv, DrawingVerbs{runPrint, runChart});
}
