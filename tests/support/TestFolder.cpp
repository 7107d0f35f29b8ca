#include "support/TestFolder.h"

#include <QtGlobal>

QString binaryFolder()
{
    return qEnvironmentVariable("VELTRANO_BIN_DIR");
}
