/*
 * Decides whether each named command is enabled, from the ActionInputs snapshot the object holds.
 * A table built once by rules() maps every name listed under ActionId to one enabling rule, and
 * both names() and enabled() read that same table. enabled() looks up the rule, derives three
 * nested conditions from the inputs (a window, then an open detail table, then an unprotected one)
 * and combines one of them with the flags the rule needs. Names the table does not hold give
 * nullopt, so the caller leaves those commands as they are.
 */
#include "gui/common/ActionStates.h"

#include "gui/common/ActionIds.h"

#include <QHash>
#include <QStringList>

namespace {

enum class Rule
{
    Base,            // open and not protected
    BaseRows,        // base and rows
    BaseClipboard,   // base and the row clipboard holds rows or the system clipboard text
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

// The function-local static is built once, on the first call, and shared by every later call. A
// name passed to put() under two rules keeps the rule put last, because QHash::insert replaces the
// value.
const QHash<QString, Rule>& rules()
{
    static const QHash<QString, Rule> table = [] {
        QHash<QString, Rule> t;
        auto put = [&t](Rule rule, const QStringList& names) {
            for (const QString& name : names)
                t.insert(name, rule);
        };
        using namespace ActionId;
        put(Rule::Base,
            {Save, OpenPassword, ProtectPassword, AddRecords, ProjectNotes, ImportButton});
        put(Rule::BaseRows, {Copy,
                             Cut,
                             DeleteRows,
                             EditRecord,
                             BatchEdit,
                             PopupBatchEdit,
                             QuantityFactor,
                             ColourMenu,
                             Calculate,
                             PopupDeleteCodes,
                             PopupCut,
                             PopupCopy,
                             PopupDeleteRows,
                             PopupQuantityFactor,
                             DeleteMenu,
                             DeleteCodes,
                             DeleteQuotaNumbers,
                             QuotaMenu,
                             PopupDeleteAll,
                             PopupDeleteQuotaNumbers,
                             PopupAddDeleteMark,
                             PopupRemoveDeleteMark,
                             CalculateButton,
                             PopupCalculate,
                             ChooseCategory,
                             PopupChooseCategory});
        put(Rule::BaseClipboard, {Paste, PopupPaste});
        put(Rule::OpenRows,
            {SelectMenu, CategoryParameters, SortMenu, PopupCategoryCodes, DistributionMenu,
             // finding reads; its dialog refuses to replace in a protected project
             Find});
        put(Rule::Summarize, {SummarizeMenu, SummarizeByName, SummarizeInOrder, SummarizeButton});
        put(Rule::Open, {SaveAs, Close, Filter, ShowAll, FilterMenu, DetailPage});
        put(Rule::OpenProtected, {CancelProtection});
        put(Rule::AnyWindow, {PrintSetup, PrintMenu, ExportMenu, ImportExcel, CategoryTree, Guide,
                              PasswordMenu, Options, PopupOptions, PopupImportExcel, Cascade,
                              TileStacked, TileSideBySide, MinimizeAll, ArrangeIcons});
        put(Rule::Summary, {ShowSummary, SummaryPage});
        put(Rule::SummaryWritable, {SummaryDelete, SummaryAdd});
        put(Rule::Distribution, {ShowDistribution});
        put(Rule::Undo, {Undo});
        put(Rule::Redo, {Redo});
        return t;
    }();
    return table;
}

} // namespace

QStringList ActionStates::names()
{
    // Each name appears once, in QHash order rather than the order the table lists them.
    return rules().keys();
}

std::optional<bool> ActionStates::enabled(const QString& name) const
{
    const auto it = rules().constFind(name);
    if (it == rules().constEnd())
        return std::nullopt;
    // The conditions nest: open needs a window and base needs open. For example, hasWindow false
    // with open true gives open false. hasWindow, open and isProtected all true give open true and
    // base false, so Save is off and CancelProtection is on.
    const bool w = m_in.hasWindow;
    const bool open = w && m_in.open;
    const bool base = open && !m_in.isProtected;
    switch (*it) {
    case Rule::Base:
        return base;
    case Rule::BaseRows:
        return base && m_in.rows;
    case Rule::BaseClipboard:
        // Paste needs only one source. An empty row clipboard with text on the system clipboard
        // still enables it, as long as base holds.
        return base && (m_in.clipboardHasRows || m_in.clipboardHasText);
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
        // The summary and distribution rules ask only for a window and their own table. The detail
        // table's open flag plays no part in them.
        return w && m_in.summaryOpen;
    case Rule::SummaryWritable:
        // Protection blocks these writing commands even though the detail table's state is not
        // checked.
        return w && m_in.summaryOpen && !m_in.isProtected;
    case Rule::Distribution:
        return w && m_in.distributionOpen;
    case Rule::Undo:
        // A step in the history is not enough: a protected or closed project keeps Undo and Redo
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
