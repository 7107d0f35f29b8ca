// Feeds arbitrary bytes to the workbook reader: no input may crash, hang or read out of
// bounds. Inputs that start like a compound file go through libgsf; all others are taken as
// a bare workbook stream, so that most mutations reach the record parser. Whatever is read
// is rendered as the import and its preview would render it.
#include "core/excel/WorkbookReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <glib.h>

namespace {

// libgsf reports damaged compound files through GLib's log; the harness needs no such output.
void ignoreLog(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void renderCells(const Workbook& book)
{
    constexpr int PreviewRows = 64;
    constexpr int ImportColumns = 11;
    for (int s = 0; s < book.sheetCount(); ++s) {
        const int last = book.lastUsedRow(s);
        require(last >= -1 && last < WorkbookSheet::MaxRows);
        for (int r = 0; r <= std::min(last, PreviewRows); ++r) {
            for (int c = 0; c < ImportColumns; ++c) {
                book.plainText(s, r, c);
                book.formattedText(s, r, c);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        g_log_set_default_handler(ignoreLog, nullptr);
        return true;
    }();
    (void)quiet;

    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    static const QByteArray compoundFileSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    WorkbookReader reader(11);
    const bool read =
        bytes.startsWith(compoundFileSignature) ? reader.openData(bytes) : reader.openStream(bytes);
    require(read == reader.errorText().isEmpty());
    require(read || reader.workbook().sheetCount() == 0);
    if (read)
        renderCells(reader.workbook());
    return 0;
}
