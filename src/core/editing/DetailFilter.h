#pragma once

#include "core/storage/Table.h"

#include <QList>
#include <QStringList>
#include <array>
#include <optional>

class Prompter;

// The filter panel's choices and what they make of the detail table: the row
// test, the description the summary caption carries, and applying both.
// Shared by the project window's panel and veltrano-cli.
class DetailFilter
{
public:
    enum Field
    {
        Location, // `Wz`, "所在位置"
        System,   // `Xt`, "所在系统"
        Name,     // `Mc`, "名称"
    };
    enum class Operator
    {
        And, // "与"
        Or,  // "或"
    };

    // "主要字段", "第二字段", "第三字段": always three different fields.
    std::array<Field, 3> fields = {Location, System, Name};
    // Between the first and the second, and between that and the third.
    std::array<Operator, 2> operators = {Operator::Or, Operator::Or};
    // The checked items of the four lists.
    QStringList locations, systems, names, remarks;
    bool reverse = false;       // "反向筛选"
    bool remarkOnly = false;    // "只按备注筛选"
    bool selectedOnly = false;  // "筛选选择的记录"
    QList<qint64> selectedKeys; // `Master` of the selected rows

    // Puts `field` into choice `slot`; the choice that held it takes this one's old field.
    void chooseField(int slot, Field field);
    const QStringList& checked(Field field) const;

    // Selected-rows mode before remark mode before field mode, as the panel decides.
    enum class Mode
    {
        Fields,
        Remarks,
        Selected
    };
    Mode mode() const;

    // The row test, with "反向筛选" applied. Values are compared with the items
    // trimmed and ignoring letter case.
    Table::RowPredicate predicate(const Table& detail) const;
    QString description() const;

    // "筛选(&S)": switches the table's filter off, then on with these choices.
    // Selected-rows mode without a selection says so and leaves the filter
    // off; nothing is returned then, else the description.
    std::optional<QString> apply(Table& detail, Prompter& prompter) const;
    // "全显(&A)", "显示全部(&A)".
    static void showAll(Table& detail);

    static QString fieldLabel(Field field);    // "所在位置", "所在系统", "名称"
    static QString operatorLabel(Operator op); // "与", "或"
    // Items joined by ","; one holding a blank or control character, a comma
    // or a double quote is quoted, its double quotes doubled.
    static QString commaText(const QStringList& items);
};
