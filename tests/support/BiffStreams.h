#pragma once
// Workbook streams built record by record, for the reader's tests and benchmarks alike.
#include "core/excel/BiffRecordType.h"
#include "core/excel/BiffRecordWriter.h"

#include <QByteArray>
#include <QString>
#include <vector>

// A stream whose sheet entries chain BOF records, each sheet's BOF inside the one before it,
// all their EOFs at the end. One sheet so written is an ordinary empty sheet.
inline QByteArray nestedBofStream(int sheets)
{
    BiffRecordWriter out;
    auto bof = [&out](quint16 kind) {
        out.begin(BiffRecordType::Bof);
        out.u16(BiffBof::Biff8);
        out.u16(kind);
        for (int i = 0; i < 6; ++i)
            out.u16(0);
        out.end();
    };
    bof(BiffBof::Globals);
    std::vector<qsizetype> offsetFields;
    for (int i = 0; i < sheets; ++i) {
        out.begin(BiffRecordType::BoundSheet);
        offsetFields.push_back(out.position());
        out.u32(0);
        out.u8(0); // visible
        out.u8(0); // a worksheet
        out.shortString(QStringLiteral("S%1").arg(i));
        out.end();
    }
    out.begin(BiffRecordType::Eof);
    out.end();
    for (int i = 0; i < sheets; ++i) {
        out.patchU32(offsetFields[size_t(i)], quint32(out.position()));
        bof(0x0010);
    }
    for (int i = 0; i < sheets; ++i) {
        out.begin(BiffRecordType::Eof);
        out.end();
    }
    return out.stream();
}
