/*
 * Builds the table of option definitions once, in the order of the Option enumeration, and derives
 * every lookup from it: by id through the list position, by `userset` key through a hash made on
 * first use, and the key list in saving order. Check rows take their caption, visibility and
 * default from each entry. Radio rows have no caption, are always shown and default to true, which
 * stands for their first item. label() and unknownNameText() build the texts shown for an option
 * or a wrong name.
 */
#include "core/storage/Options.h"

#include <QHash>

namespace {

// Page names, used as the `page` of each row and as the list pages() returns.
const QString kDuct = QStringLiteral("风管类");
const QString kPipe = QStringLiteral("水管类");
const QString kOther = QStringLiteral("其它");
const QString kGeneral = QStringLiteral("常规");

// Aggregate initialisation in member order: the {} is the empty items list, and whenMissing keeps
// its default of false.
OptionDef check(Option id, const char* key, const QString& page, const QString& group,
                const QString& caption, bool shown, bool defaultValue,
                std::optional<Option> excludes = std::nullopt)
{
    return {id, QString::fromLatin1(key), page,  group,        caption,
            {}, OptionDef::Check,         shown, defaultValue, excludes};
}

// The caption stays empty, because the group text serves as the radio option's caption.
OptionDef radio(Option id, const char* key, const QString& page, const QString& group,
                const QStringList& items)
{
    return {id,    QString::fromLatin1(key), page, group, QString(),
            items, OptionDef::Radio,         true, true,  std::nullopt};
}

// On for every project, also those stored before the option was known.
OptionDef liveResults()
{
    // Only this row sets whenMissing, so every other option reads false when its `userset` row is
    // absent.
    OptionDef d = check(Option::zdjs, "zdjs", kGeneral, QString(), QStringLiteral("修改后自动重算"),
                        true, true);
    d.whenMissing = true;
    return d;
}

QList<OptionDef> buildTable()
{
    // Group captions shared by rows; supportCount and supportWeight appear on both the duct and
    // the pipe page.
    const QString area = QStringLiteral("风管面积汇总");
    const QString insulation = QStringLiteral("风管保温量汇总");
    const QString supportCount = QStringLiteral("支吊架数量汇总");
    const QString supportWeight = QStringLiteral("支吊架重量汇总");
    const QString weight = QStringLiteral("风管重量汇总");
    const QString surface = QStringLiteral("管道外表面积汇总");
    const QString wrapping = QStringLiteral("管道外保温、缠布面积汇总");
    const QString pipeWeight = QStringLiteral("管道重量汇总");
    const QString water = QStringLiteral("水介质重量、延长米汇总");
    const QString extension = QStringLiteral("计算,汇总扩展值");
    const QString otherSupports = QStringLiteral("其它类材料支吊架汇总");
    const QString total = QStringLiteral("总重量");
    const QString count = QStringLiteral("总数量");
    const QString byName = QStringLiteral("分名称");
    const QString bySize = QStringLiteral("分规格");
    const QString byNameSize = QStringLiteral("分名称、规格");
    const QString byThickness = QStringLiteral("分厚度");
    const QString byNameThickness = QStringLiteral("分名称、厚度");
    using O = Option;
    // Each row's position must equal its Option value, because def() indexes this list by the
    // enum. A row added, removed or moved here needs the same change in the enumeration, and the
    // order is also the saving order given by names(). mcgghzall and mchzall name each other in
    // excludes, so checking either unchecks the other.
    return {
        check(O::fgmjall, "fgmjall", kDuct, area, QStringLiteral("总面积"), true, true),
        check(O::fgmjfhd, "fgmjfhd", kDuct, area, byThickness, true, true),
        check(O::fgmjfmc, "fgmjfmc", kDuct, area, byName, true, false),
        check(O::fgmjfmchd, "fgmjfmchd", kDuct, area, byNameThickness, true, false),
        check(O::fgbwfmc, "fgbwfmc", kDuct, insulation, byName, true, false),
        check(O::fgbwall, "fgbwall", kDuct, insulation, count, true, true),
        check(O::fgzjslall, "fgzjslall", kDuct, supportCount, count, true, false),
        check(O::fgzjslfmc, "fgzjslfmc", kDuct, supportCount, byName, true, false),
        check(O::fgzjzlall, "fgzjzlall", kDuct, supportWeight, total, true, true),
        check(O::fgzjzlfmc, "fgzjzlfmc", kDuct, supportWeight, byName, true, false),
        check(O::fgzlall, "fgzlall", kDuct, weight, total, true, true),
        check(O::fgzlfhd, "fgzlfhd", kDuct, weight, byThickness, true, false),
        check(O::fgzlfmc, "fgzlfmc", kDuct, weight, byName, true, false),
        check(O::fgzlfmchd, "fgzlfmchd", kDuct, weight, byNameThickness, true, false),
        check(O::sgbmjall, "sgbmjall", kPipe, surface, QStringLiteral("总表面积"), false, true),
        check(O::sgbmjfgg, "sgbmjfgg", kPipe, surface, bySize, false, false),
        check(O::sgbmjfmc, "sgbmjfmc", kPipe, surface, byName, false, false),
        check(O::sgbmjfmcgg, "sgbmjfmcgg", kPipe, surface, byNameSize, false, false),
        check(O::sgbwcball, "sgbwcball", kPipe, wrapping, QStringLiteral("总面积"), false, true),
        check(O::sgbwcbfgg, "sgbwcbfgg", kPipe, wrapping, bySize, false, false),
        check(O::sgbwcbfmc, "sgbwcbfmc", kPipe, wrapping, byName, false, false),
        check(O::sgbwcbfmcgg, "sgbwcbfmcgg", kPipe, wrapping, byNameSize, false, false),
        check(O::sgdwyl, "sgdwyl", kPipe, QString(),
              QStringLiteral("分名称、规格计算管道每延长米用量"), false, false),
        check(O::sggdzlall, "sggdzlall", kPipe, pipeWeight, total, false, true),
        check(O::sggdzlfgg, "sggdzlfgg", kPipe, pipeWeight, bySize, false, false),
        check(O::sggdzlfmc, "sggdzlfmc", kPipe, pipeWeight, byName, false, false),
        check(O::sggdzlfmcgg, "sggdzlfmcgg", kPipe, pipeWeight, byNameSize, false, false),
        check(O::sgwaterall, "sgwaterall", kPipe, water, QStringLiteral("总量"), false, true),
        check(O::sgwaterfgg, "sgwaterfgg", kPipe, water, bySize, false, false),
        check(O::sgwaterfmc, "sgwaterfmc", kPipe, water, byName, false, false),
        check(O::sgzjslall, "sgzjslall", kPipe, supportCount, count, false, false),
        check(O::sgzjslfgg, "sgzjslfgg", kPipe, supportCount, bySize, false, false),
        check(O::sgzjslfmcgg, "sgzjslfmcgg", kPipe, supportCount, byNameSize, false, false),
        check(O::sgzjzlall, "sgzjzlall", kPipe, supportWeight, total, false, true),
        check(O::sgzjzlfgg, "sgzjzlfgg", kPipe, supportWeight, bySize, false, false),
        radio(O::sgde, "sgde", kPipe,
              QStringLiteral("管道外保温、外缠布计算方法    (定额用量＞理论用量)"),
              {QStringLiteral("定额计算用量"), QStringLiteral("理论材料用量")}),
        radio(O::fgde, "fgde", kDuct, QStringLiteral("风管保温量计算方法   (常用算量＜实际用量)"),
              {QStringLiteral("常用算法用量"), QStringLiteral("实际材料用量")}),
        check(O::sgzjzlfmc, "sgzjzlfmc", kPipe, supportWeight, byName, false, false),
        check(O::jsext, "jsext", kOther, extension, QStringLiteral("计算扩展值"), true, true),
        check(O::hzextall, "hzextall", kOther, extension, count, true, false),
        check(O::hzextfmc, "hzextfmc", kOther, extension, QStringLiteral("分名称汇总扩展值"), true,
              false),
        check(O::isbfs, "isbfs", kGeneral, QString(), QStringLiteral("工程形象进度管理模式"), true,
              false),
        check(O::mcgghzall, "mcgghzall", kOther, QString(),
              QStringLiteral("只分名称、规格汇总所有类别材料"), true, false, O::mchzall),
        check(O::mchzall, "mchzall", kGeneral, QString(),
              QStringLiteral("只分名称按类别汇总所有材料"), true, false, O::mcgghzall),
        check(O::qtzjslfmc, "qtzjslfmc", kOther, otherSupports, QStringLiteral("分名称汇总数量"),
              false, false),
        check(O::qtzjzlfmc, "qtzjzlfmc", kOther, otherSupports, QStringLiteral("分名称汇总重量"),
              false, false),
        liveResults(),
        check(O::mclbjs, "mclbjs", kGeneral, QString(), QStringLiteral("按名称所属类别计算风管"),
              true, false),
    };
}

} // namespace

namespace Options {

const QList<OptionDef>& all()
{
    // A function-local static: built on the first call, and its reference stays valid until the
    // program ends.
    static const QList<OptionDef> table = buildTable();
    return table;
}

const OptionDef& def(Option id)
{
    // Relies on that order; for example Option::sgde, value 35, gives the thirty-sixth row, the
    // pipe radio group.
    return all()[int(id)];
}

std::optional<Option> find(const QString& key)
{
    // Built once from all(); the lookup is exact and case-sensitive, so "ZDJS" finds nothing.
    static const QHash<QString, Option> byKey = [] {
        QHash<QString, Option> map;
        for (const OptionDef& d : all())
            map.insert(d.key, d.id);
        return map;
    }();
    if (auto it = byKey.constFind(key); it != byKey.constEnd())
        return *it;
    return std::nullopt;
}

const QStringList& names()
{
    // Cached keys in table order, which is the saving order; the `end` row is not among them.
    static const QStringList list = [] {
        QStringList keys;
        for (const OptionDef& d : all())
            keys.append(d.key);
        return keys;
    }();
    return list;
}

QString endKey()
{
    // Kept out of the table, so find() and names() never return it.
    return QStringLiteral("end");
}

bool defaultValue(const QString& name)
{
    const std::optional<Option> id = find(name);
    // An unknown name gives false rather than failing; both radio options give true.
    return id && def(*id).defaultValue;
}

QString label(const OptionDef& d)
{
    // Example: fgmjall gives "风管类 / 风管面积汇总 / 总面积"; zdjs, with no group, gives "常规 / 修改后自动重算";
    // sgde, with no caption, ends with "定额计算用量|理论材料用量".
    QStringList parts{d.page};
    if (!d.group.isEmpty())
        parts.append(d.group);
    if (!d.caption.isEmpty())
        parts.append(d.caption);
    else
        parts.append(d.items.join(QLatin1Char('|')));
    return parts.join(QStringLiteral(" / "));
}

QString unknownNameText(const QString& name)
{
    // The valid names follow on a new line, comma-separated and in saving order.
    return QStringLiteral("未知的选项名称: ") + name + QStringLiteral("\n可用的选项: ") +
           names().join(QStringLiteral(", "));
}

QStringList pages()
{
    // The page order is fixed here and does not depend on where rows of each page stand in the
    // table.
    return {kDuct, kPipe, kOther, kGeneral};
}

} // namespace Options
