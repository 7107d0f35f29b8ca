#pragma once

#include "core/excel/SheetWriter.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <variant>
#include <vector>

class BiffRecordWriter;

// Writes an Excel 97-2003 (BIFF8) workbook of worksheets holding text and number cells,
// in the form Excel, LibreOffice and other readers take.
class WorkbookWriter : public SheetWriter
{
public:
    static constexpr int MaxRows = 65536;
    static constexpr int MaxColumns = 256;
    // Longest text a cell holds; longer texts are cut.
    static constexpr int MaxTextLength = 32767;

    // Removes every sheet.
    void clear() { m_sheets.clear(); }
    int sheetCount() const override { return int(m_sheets.size()); }
    // Inserts an empty sheet before position (clamped to 0 ... sheetCount()). A name is cut
    // to 31 characters, the characters : \ / ? * [ ] become "_", and an empty name becomes
    // "Sheet" + its position from 1. Excel opens a workbook only when the names differ
    // (letter case ignored).
    void insertSheet(int position, const QString& name) override;
    // Appends an empty sheet and returns its index.
    int appendSheet(const QString& name);

    // Sets a cell of a sheet (row and column 0-based); false for a place outside the sheet's
    // 65,536 rows and 256 columns or a sheet that does not exist.
    bool setText(int sheet, int row, int column, const QString& text) override;
    bool setNumber(int sheet, int row, int column, double value) override;

    // The workbook stream of the compound file. A workbook needs at least one sheet, so a
    // writer without sheets writes one empty "Sheet1".
    QByteArray workbookStream() const;
    // Writes the compound file, replacing the file at path.
    bool save(const QString& path);
    QString errorText() const { return m_errorText; }

private:
    using Value = std::variant<std::monostate, QString, double>;
    struct Sheet
    {
        QString name;
        std::vector<std::vector<Value>> rows;
    };

    // The texts of all sheets, each once, and the index of every text cell in writing order.
    struct SharedStrings
    {
        std::vector<QString> strings;
        QHash<QString, quint32> index;
        quint32 references = 0;
        std::vector<quint32> cellIndexes;

        quint32 add(const QString& text);
    };

    bool setValue(int sheet, int row, int column, Value value);
    static SharedStrings collectTexts(const std::vector<Sheet>& sheets);
    static QList<qsizetype> writeGlobals(BiffRecordWriter& out, const std::vector<Sheet>& sheets,
                                         const SharedStrings& shared);
    static void writeSheet(BiffRecordWriter& out, const Sheet& sheet, bool first,
                           const SharedStrings& shared, size_t& nextText);

    std::vector<Sheet> m_sheets;
    QString m_errorText;
};
