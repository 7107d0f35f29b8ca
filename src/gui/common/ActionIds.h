/*
 * Holds the command names as inline QString constants, so every file that includes this header
 * shares one instance of each. The constants are grouped by the window, menu or page they belong
 * to. ActionRegistry turns each value into an object name and uses it as the hash key under which
 * the action or menu is found, both by the windows and by the command-state rules in
 * ActionRegistry::apply. Two constants with the same text would therefore address one entry, so
 * each text must stay distinct across a registry. colourEntry derives the names of the colour
 * entries from ColourMenu.
 */
#pragma once

#include <QString>

// The names of the commands: the object names of the actions, menus and
// buttons that the menus register, the command-state rules enable and the
// windows look up. The names are those of the program's forms, kept so that
// settings and tests written against them stay valid.
namespace ActionId {

// ---- the frame: 工程 ------------------------------------------------------------
inline const QString FileMenu = QStringLiteral("menfile");
// Lookups match the text exactly, case included, because the names are QHash keys. A name that
// differs only in case from another is a separate command.
inline const QString New = QStringLiteral("mennew");
inline const QString Open = QStringLiteral("menopen");
inline const QString Close = QStringLiteral("menclose");
inline const QString RecentMenu = QStringLiteral("mennearopen");
inline const QString Save = QStringLiteral("mensave");
inline const QString SaveAs = QStringLiteral("mensaveas");
inline const QString ImportExcel = QStringLiteral("menfromexcel");
inline const QString ExportDetail = QStringLiteral("EXCELC1");
inline const QString ExportSummary = QStringLiteral("EXCELZ1");
inline const QString ExportChoosesFile = QStringLiteral("EXCELSAVE");
inline const QString ExportPlain = QStringLiteral("EXCELPLAIN");
inline const QString Exit = QStringLiteral("menexit");
// A menu name is registered twice over by ActionRegistry::addMenu: once for the QMenu and once for
// its menu action. A rule that disables this one name therefore also disables everything placed
// inside the menu.
inline const QString ExportMenu = QStringLiteral("mentoexcel");
inline const QString ExportDistribution = QStringLiteral("Y2");
inline const QString PrintSetup = QStringLiteral("menprnset");
inline const QString PrintMenu = QStringLiteral("menprn");
inline const QString PrintDetail = QStringLiteral("M1");
inline const QString PrintSummaryMenu = QStringLiteral("H2");
inline const QString PrintSummary = QStringLiteral("N8");
inline const QString PrintBill = QStringLiteral("N6");
inline const QString PrintDistribution = QStringLiteral("Y1");

// ---- the frame: 设置, 窗口, 关于 ------------------------------------------------
inline const QString SetupMenu = QStringLiteral("mensetup");
// The entries of the frame's menus live in the frame's registry; the names only need to stay
// distinct within the registry they are added to.
inline const QString CategoryTree = QStringLiteral("mentreeexp");
inline const QString Guide = QStringLiteral("mennav");
inline const QString PasswordMenu = QStringLiteral("mensetkey");
inline const QString OpenPassword = QStringLiteral("mainmenopenpass");
inline const QString ProtectPassword = QStringLiteral("mainmenprotectpass");
inline const QString CancelProtection = QStringLiteral("mainmencancelpass");
inline const QString Library = QStringLiteral("mensetlb");
inline const QString Options = QStringLiteral("menoption");
inline const QString WindowMenu = QStringLiteral("menwindow");
inline const QString Cascade = QStringLiteral("mencascade");
inline const QString TileStacked = QStringLiteral("mentilehorz");
inline const QString TileSideBySide = QStringLiteral("mentilevert");
inline const QString MinimizeAll = QStringLiteral("menminimizeall");
inline const QString ArrangeIcons = QStringLiteral("menarrange");
inline const QString AboutMenu = QStringLiteral("mengy");
inline const QString Readme = QStringLiteral("R1");
inline const QString Help = QStringLiteral("H1");
inline const QString About = QStringLiteral("N18");

// ---- a project window: 编辑 -----------------------------------------------------
inline const QString EditMenu = QStringLiteral("mainmenedit_menu");
// A rule for one of these names reaches only that action. ActionRegistry::apply looks up every
// name separately and enables any name the rules leave out.
inline const QString Undo = QStringLiteral("mainmenundo");
inline const QString Redo = QStringLiteral("mainmenredo");
inline const QString Copy = QStringLiteral("mainmencopy");
inline const QString Cut = QStringLiteral("mainmencut");
inline const QString Paste = QStringLiteral("mainmenpaste");
inline const QString SelectMenu = QStringLiteral("mainmenselect");
inline const QString SelectAll = QStringLiteral("mainmenselectall");
inline const QString InvertSelection = QStringLiteral("mainmeninvert");
inline const QString DeleteMenu = QStringLiteral("mainmendelete");
inline const QString DeleteRows = QStringLiteral("mainmendel");
inline const QString DeleteCodes = QStringLiteral("mainmendeldh");
inline const QString DeleteQuotaNumbers = QStringLiteral("mainmendeldeh");
inline const QString AddRecords = QStringLiteral("mainmenadd");
inline const QString EditRecord = QStringLiteral("mainmenedit");
inline const QString ColourMenu = QStringLiteral("mainmencolor");
inline const QString BatchEdit = QStringLiteral("mainbatchedit");
inline const QString QuantityFactor = QStringLiteral("mainmengclbs");
inline const QString ChooseCategory = QStringLiteral("mainmenxdlb");
inline const QString Find = QStringLiteral("mainmenfind");
inline const QString FilterMenu = QStringLiteral("mainmenfilter");
inline const QString Filter = QStringLiteral("mainmengl");
inline const QString ShowAll = QStringLiteral("mainmenshowall");
inline const QString SortMenu = QStringLiteral("mainmenpx");
inline const QString SortDialog = QStringLiteral("mainmenpxdialog");
inline const QString SortByName = QStringLiteral("mainmenpxmc");
inline const QString SortBySystem = QStringLiteral("mainmenpxxt");
inline const QString SortByLocation = QStringLiteral("mainmenpxwz");
inline const QString SortByInput = QStringLiteral("mainmenpxinput");
// hidden entries of 编辑
inline const QString ProjectNotes = QStringLiteral("mainmenlook");
inline const QString QuotaMenu = QStringLiteral("mainmendeh");
inline const QString AutoQuota = QStringLiteral("mainmenautodeh");
inline const QString ClearQuota = QStringLiteral("mainmencleardeh");
inline const QString CategoryParameters = QStringLiteral("mainmenbsjl");

// The entry of 颜色 for a colour code (0: 自动).
inline QString colourEntry(int code)
{
    // Code 0 gives ColourMenu followed by auto, and any other code gives its decimal digits:
    // colourEntry(0) is mainmencolorauto and colourEntry(12) is mainmencolor12. A negative code
    // keeps its sign, so -1 gives mainmencolor-1.
    return ColourMenu + (code ? QString::number(code) : QStringLiteral("auto"));
}

// ---- a project window: 计算 -----------------------------------------------------
inline const QString CalcMenu = QStringLiteral("mainmenjs_menu");
// The 计算 names follow the same one-name-per-entry rule; a submenu's own name can switch off all
// the entries inside it at once.
inline const QString Calculate = QStringLiteral("mainmenjs");
inline const QString SummarizeMenu = QStringLiteral("mainmenhz");
inline const QString SummarizeByName = QStringLiteral("mainmenhzmc");
inline const QString SummarizeInOrder = QStringLiteral("mainmenhzcur");
inline const QString DistributionMenu = QStringLiteral("mainmenylb");
inline const QString DistributionByLocation = QStringLiteral("mainmenylbwz");
inline const QString DistributionBySystem = QStringLiteral("mainmenylbxt");
inline const QString DistributionByLocationUnsorted = QStringLiteral("mainmenylbwzns");
inline const QString DistributionBySystemUnsorted = QStringLiteral("mainmenylbxtns");
inline const QString ShowSummary = QStringLiteral("mainmengclhz");
inline const QString ShowDistribution = QStringLiteral("mainmengclylb");
inline const QString PreviewSummary = QStringLiteral("mainmenhzprint");
inline const QString OutputSummary = QStringLiteral("mainmenhzexcel");
inline const QString PreviewDistribution = QStringLiteral("mainmenylbprint");

// ---- a project window: the grid's context menu ----------------------------------
inline const QString ContextMenu = QStringLiteral("popmenu");
// The popup entries repeat commands of the main menus under their own names. A rule written for
// Cut therefore does not touch PopupCut, and both must be named to change both.
inline const QString PopupCut = QStringLiteral("popmencut");
inline const QString PopupCopy = QStringLiteral("popmencopy");
inline const QString PopupPaste = QStringLiteral("popmenpaste");
inline const QString PopupImportExcel = QStringLiteral("popfromexcel");
inline const QString PopupDeleteRows = QStringLiteral("popmendel");
inline const QString PopupDeleteAll = QStringLiteral("popmendelall");
inline const QString PopupDeleteCodes = QStringLiteral("popdeldh");
inline const QString PopupDeleteQuotaNumbers = QStringLiteral("popdeldeh");
inline const QString PopupCategoryCodes = QStringLiteral("popmensetlb");
inline const QString PopupOptions = QStringLiteral("popmenoption");
inline const QString PopupBatchEdit = QStringLiteral("popbatchedit");
inline const QString PopupQuantityFactor = QStringLiteral("popmengclbs");
inline const QString PopupChooseCategory = QStringLiteral("popxdlb");
inline const QString PopupAddDeleteMark = QStringLiteral("popaddmark");
inline const QString PopupRemoveDeleteMark = QStringLiteral("popdelmark");
inline const QString PopupCalculate = QStringLiteral("popautojs");

// ---- a project window: its buttons and pages ------------------------------------
inline const QString ImportButton = QStringLiteral("btnfromexcel");
// Buttons and pages share the naming scheme but are object names for widgets. Only what goes
// through ActionRegistry is enabled by apply.
inline const QString CalculateButton = QStringLiteral("BitBtn4");
inline const QString SummarizeButton = QStringLiteral("BitBtn7");
inline const QString DetailPage = QStringLiteral("detailpage");
inline const QString SummaryPage = QStringLiteral("summarypage");

// ---- the summary page's context menu --------------------------------------------
inline const QString SummaryContextMenu = QStringLiteral("hzbpopmenu");
// The summary page's menu entries share one prefix of their own, so they can sit beside the
// project window's names without clashing.
inline const QString SummaryAdd = QStringLiteral("hzbsptadd");
inline const QString SummaryDelete = QStringLiteral("hzbsptdel");
inline const QString SummaryCurrentToTotal = QStringLiteral("hzbsptzzl");
inline const QString SummaryTotalToCurrent = QStringLiteral("hzbsptzdq");
inline const QString SummaryCurrentToCompleted = QStringLiteral("hzbsptzwc");
inline const QString SummaryPreview = QStringLiteral("hzbsptprint");
inline const QString SummaryOutput = QStringLiteral("hzbsptexcel");
inline const QString SummaryReturn = QStringLiteral("hzbsptreturn");

// ---- the distribution page's context menu ---------------------------------------
inline const QString DistributionContextMenu = QStringLiteral("ylbpopmenu");
// The distribution page's entries use their own prefix in the same way, kept apart from the
// summary page's names.
inline const QString DistributionAdd = QStringLiteral("ylbsptadd");
inline const QString DistributionPreview = QStringLiteral("ylbsptprint");
inline const QString DistributionReturn = QStringLiteral("ylbsptreturn");

} // namespace ActionId
