/*
 * Decides whether each command, named by its string, is enabled, from the inputs held in m_in. A
 * table built once by rules() maps every listed name to one enabling rule. enabled() looks the
 * name up, derives three nested conditions (a window, an open detail table, an unprotected one)
 * and combines one of them with the flags the rule needs. Names the table does not hold give
 * nullopt, so those commands keep their own state.
 */
#include "gui/common/CommandStates.h"

#include <QHash>
#include <QStringList>

namespace {

// Each rule is a fixed formula over the inputs. The table below decides which names follow which
// formula.
enum class Rule
{
    Base,            // open and not protected
    BaseRows,        // base and rows
    BaseClipboard,   // base and the row clipboard holds rows
    OpenRows,        // open and rows
    Summarize,       // open, rows and summarising allowed
    Open,            // open
    OpenProtected,   // open and protected
    AnyWindow,       // a project window exists
    Summary,         // the summary table is open
    SummaryWritable, // the summary table is open and not protected
    Distribution,    // the distribution table is open
    Undo,            // base and a step to undo
    Redo,            // base and a step to redo
    Never,
};

// The function-local static is built once, on the first call, and reused afterwards. A name passed
// to put() twice keeps the rule put last, because QHash::insert replaces the value.
const QHash<QString, Rule>& rules()
{
    static const QHash<QString, Rule> table = [] {
        QHash<QString, Rule> t;
        auto put = [&t](Rule rule, const QStringList& names) {
            for (const QString& name : names)
                t.insert(name, rule);
        };
        // These writing commands need an open, unprotected project and nothing else.
        put(Rule::Base,
            {QStringLiteral("mensave"), QStringLiteral("mainmenopenpass"),
             QStringLiteral("mainmenprotectpass"), QStringLiteral("sptadd"),
             QStringLiteral("sptsave"), QStringLiteral("mainmenadd"), QStringLiteral("mainmenlook"),
             QStringLiteral("popmenadd"), QStringLiteral("treenew"), QStringLiteral("treedel"),
             QStringLiteral("btnfromexcel")});
        // These commands act on rows, so an empty detail view disables them even in an open,
        // unprotected project.
        put(Rule::BaseRows, {QStringLiteral("sptedit"),       QStringLiteral("sptcopy"),
                             QStringLiteral("sptdel"),        QStringLiteral("sptcolor"),
                             QStringLiteral("sptjs"),         QStringLiteral("mainmencopy"),
                             QStringLiteral("mainmencut"),    QStringLiteral("mainmendel"),
                             QStringLiteral("mainmenedit"),   QStringLiteral("mainbatchedit"),
                             QStringLiteral("popbatchedit"),  QStringLiteral("mainmengclbs"),
                             QStringLiteral("mainmencolor"),  QStringLiteral("mainmenjs"),
                             QStringLiteral("popdeldh"),      QStringLiteral("popmencut"),
                             QStringLiteral("popmencopy"),    QStringLiteral("popmenedit"),
                             QStringLiteral("popmendel"),     QStringLiteral("mentreerefresh"),
                             QStringLiteral("popmengclbs"),   QStringLiteral("popmenrename"),
                             QStringLiteral("mentreeoption"), QStringLiteral("mainmendelete"),
                             QStringLiteral("mainmendeldh"),  QStringLiteral("mainmendeldeh"),
                             QStringLiteral("mainmendeh"),    QStringLiteral("popmendelall"),
                             QStringLiteral("popdeldeh"),     QStringLiteral("popaddmark"),
                             QStringLiteral("popdelmark"),    QStringLiteral("BitBtn4"),
                             QStringLiteral("popautojs"),     QStringLiteral("mainmenxdlb"),
                             QStringLiteral("popxdlb")});
        // The paste names follow the row clipboard alone: text on the system clipboard does not
        // enable them here.
        put(Rule::BaseClipboard, {QStringLiteral("sptpaste"), QStringLiteral("mainmenpaste"),
                                  QStringLiteral("popmenpaste")});
        // These only read or rearrange the view, so protection does not disable them. They still
        // need rows.
        put(Rule::OpenRows,
            {QStringLiteral("sptpx"), QStringLiteral("sptbs"), QStringLiteral("spthz"),
             QStringLiteral("mainmenselect"), QStringLiteral("mainmenbsjl"),
             QStringLiteral("mainmenpx"), QStringLiteral("popmensetlb"), QStringLiteral("popmenbs"),
             QStringLiteral("mainmenylb"),
             // finding reads; its dialog refuses to replace in a protected project
             QStringLiteral("mainmenfind")});
        // Besides rows, these need summaryAllowed, which defaults to true in ActionInputs.
        put(Rule::Summarize, {QStringLiteral("mainmenhz"), QStringLiteral("mainmenhzmc"),
                              QStringLiteral("mainmenhzcur"), QStringLiteral("BitBtn7")});
        // These need only an open detail table, whether it is protected or not, and whether it has
        // rows or not.
        put(Rule::Open,
            {QStringLiteral("mensaveas"), QStringLiteral("menclose"), QStringLiteral("sptgl"),
             QStringLiteral("mainmengl"), QStringLiteral("mainmenshowall"),
             QStringLiteral("mainmenfilter"), QStringLiteral("detailpage")});
        // This is the one name that is on only while the project is protected.
        put(Rule::OpenProtected, {QStringLiteral("mainmencancelpass")});
        // These need just a project window, whatever the state of its tables.
        put(Rule::AnyWindow,
            {QStringLiteral("menprnset"), QStringLiteral("menprn"), QStringLiteral("mentoexcel"),
             QStringLiteral("menfromexcel"), QStringLiteral("mentreeexp"), QStringLiteral("mennav"),
             QStringLiteral("mensetkey"), QStringLiteral("menoption"),
             QStringLiteral("popmenoption"), QStringLiteral("popfromexcel"),
             QStringLiteral("mencascade"), QStringLiteral("mentilehorz"),
             QStringLiteral("mentilevert"), QStringLiteral("menminimizeall"),
             QStringLiteral("menarrange")});
        // These follow the summary table alone, not the detail table.
        put(Rule::Summary, {QStringLiteral("mainmengclhz"), QStringLiteral("summarypage")});
        // Like the summary names, but protection turns these off.
        put(Rule::SummaryWritable, {QStringLiteral("hzbsptdel"), QStringLiteral("hzbsptadd"),
                                    QStringLiteral("hzbsptgys")});
        put(Rule::Distribution, {QStringLiteral("mainmengclylb")});
        put(Rule::Undo, {QStringLiteral("mainmenundo")});
        put(Rule::Redo, {QStringLiteral("mainmenredo")});
        return t;
    }();
    return table;
}

} // namespace

// The name is looked up first, so an unknown name returns nullopt before any input is read.
std::optional<bool> CommandStates::enabled(const QString& name) const
{
    const auto it = rules().constFind(name);
    if (it == rules().constEnd())
        return std::nullopt;
    // The conditions nest. For example, hasWindow true, open true and isProtected true give open
    // true and base false: the Base names are off and the OpenProtected name is on.
    const bool w = m_in.hasWindow;
    const bool open = w && m_in.open;
    const bool base = open && !m_in.isProtected;
    switch (*it) {
    case Rule::Base:
        return base;
    case Rule::BaseRows:
        return base && m_in.rows;
    case Rule::BaseClipboard:
        // Only the row clipboard counts for paste here.
        return base && m_in.clipboardHasRows;
    case Rule::OpenRows:
        return open && m_in.rows;
    case Rule::Summarize:
        return open && m_in.rows && m_in.summaryAllowed;
    case Rule::Open:
        return open;
    case Rule::OpenProtected:
        return open && m_in.isProtected;
    case Rule::AnyWindow:
        return w;
    case Rule::Summary:
        // The summary and distribution rules skip the open flag and need only a window and their
        // own table.
        return w && m_in.summaryOpen;
    case Rule::SummaryWritable:
        // With the summary table open and the project protected, this gives false while the
        // Summary rule still gives true.
        return w && m_in.summaryOpen && !m_in.isProtected;
    case Rule::Distribution:
        return w && m_in.distributionOpen;
    case Rule::Undo:
        // A step in the history is not enough: a closed or protected project keeps Undo and Redo
        // off.
        return base && m_in.canUndo;
    case Rule::Redo:
        return base && m_in.canRedo;
    case Rule::Never:
        return false;
    }
    // The switch returns for every enumerator, so this is reached only for a Rule value outside
    // them.
    return std::nullopt;
}
