#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The per-project options kept in `userset`, in the order a save writes them
// (the row `end` follows). Every part of the program names an option through
// this enumeration; the table behind `Options::all()` gives its key, where
// the options dialog shows it and the value of the dialog's "默认" button.
enum class Option
{
    fgmjall,
    fgmjfhd,
    fgmjfmc,
    fgmjfmchd,
    fgbwfmc,
    fgbwall,
    fgzjslall,
    fgzjslfmc,
    fgzjzlall,
    fgzjzlfmc,
    fgzlall,
    fgzlfhd,
    fgzlfmc,
    fgzlfmchd,
    sgbmjall,
    sgbmjfgg,
    sgbmjfmc,
    sgbmjfmcgg,
    sgbwcball,
    sgbwcbfgg,
    sgbwcbfmc,
    sgbwcbfmcgg,
    sgdwyl,
    sggdzlall,
    sggdzlfgg,
    sggdzlfmc,
    sggdzlfmcgg,
    sgwaterall,
    sgwaterfgg,
    sgwaterfmc,
    sgzjslall,
    sgzjslfgg,
    sgzjslfmcgg,
    sgzjzlall,
    sgzjzlfgg,
    sgde,
    fgde,
    sgzjzlfmc,
    jsext,
    hzextall,
    hzextfmc,
    isbfs,
    mcgghzall,
    mchzall,
    qtzjslfmc,
    qtzjzlfmc,
    zdjs,   // "修改后自动重算": results follow every change of rows
    mclbjs, // "按名称所属类别计算风管": a duct row takes its name's category
};

// One row of the table of options.
struct OptionDef
{
    enum Kind
    {
        Check, // a check box; checked stores true
        Radio, // a radio group of two items; the first item stores true
    };
    Option id;
    QString key;       // the `userset` name
    QString page;      // the dialog page: "风管类", "水管类", "其它" or "常规"
    QString group;     // the group box (for a radio option its caption); may be empty
    QString caption;   // the check box caption (empty for a radio option)
    QStringList items; // a radio option's two items
    Kind kind;
    bool shown;                     // shown in the dialog; hidden controls keep their values
    bool defaultValue;              // what "默认" sets
    std::optional<Option> excludes; // checking this option unchecks that one
    bool whenMissing = false;       // what a project without the row reads (older files)
};

namespace Options {

// Every option in saving order.
const QList<OptionDef>& all();
const OptionDef& def(Option id);
inline const QString& key(Option id)
{
    return def(id).key;
}
// The option of a `userset` name; nothing for an unknown name.
std::optional<Option> find(const QString& key);

// Every `userset` name, in the order a save writes them.
const QStringList& names();
// The name of the row a save writes last, with true.
QString endKey();

// The value the options dialog's "默认" button sets.
bool defaultValue(const QString& name);

// "page / group / caption" for listings.
QString label(const OptionDef& def);

// The message for an unknown option name, listing the valid ones.
QString unknownNameText(const QString& name);

// The dialog's pages in their order.
QStringList pages();

} // namespace Options
