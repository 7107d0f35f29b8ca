#include "core/storage/Options.h"

namespace Options {

const QStringList& names()
{
    static const QStringList list =
        QStringLiteral(
            "fgmjall fgmjfhd fgmjfmc fgmjfmchd fgbwfmc fgbwall fgzjslall fgzjslfmc fgzjzlall "
            "fgzjzlfmc fgzlall fgzlfhd fgzlfmc fgzlfmchd sgbmjall sgbmjfgg sgbmjfmc sgbmjfmcgg "
            "sgbwcball sgbwcbfgg sgbwcbfmc sgbwcbfmcgg sgdwyl sggdzlall sggdzlfgg sggdzlfmc "
            "sggdzlfmcgg sgwaterall sgwaterfgg sgwaterfmc sgzjslall sgzjslfgg sgzjslfmcgg "
            "sgzjzlall sgzjzlfgg sgde fgde sgzjzlfmc jsext hzextall hzextfmc isbfs mcgghzall "
            "mchzall qtzjslfmc qtzjzlfmc")
            .split(QLatin1Char(' '));
    return list;
}

bool defaultValue(const QString& name)
{
    static const QStringList onByDefault =
        QStringLiteral(
            "fgmjall fgmjfhd fgzlall fgzjzlall fgbwall fgde jsext sgbmjall sgbwcball sggdzlall "
            "sgwaterall sgzjzlall sgde")
            .split(QLatin1Char(' '));
    return onByDefault.contains(name);
}

} // namespace Options
