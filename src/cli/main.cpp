#include "cli/CliSession.h"
#include "cli/CommandLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// The drawing commands run in the program beside this one, with the same
// arguments, standard input and output.
int runDrawingProgram(char** argv)
{
    const QByteArray program = QFile::encodeName(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("veltrano-cli-draw")));
    execv(program.constData(), argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    CliIo io{out, err, nullptr, std::nullopt};
    return reportFailure(
        io, QStringLiteral("无法运行 %1: %2")
                .arg(QFile::decodeName(program), QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (isDrawingCommand(argc, argv))
        return runDrawingProgram(argv);
    return runCommandLine(argc, argv);
}
