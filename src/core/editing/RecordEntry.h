#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class Document;
class Project;
class Prompter;
class Table;

// The fields of the record entry dialog in their tab order; Add is its
// "增加(&A)" button, which takes part in Enter navigation.
enum class EntryField
{
    Name,
    Size,
    Expression,
    Multiplier,
    Quantity,
    UnitMultiplier,
    Unit,
    Location,
    Code,
    System,
    Quota,
    Remark,
    Add
};
inline constexpr int EntryFieldCount = 13;

struct EntryFieldDef
{
    EntryField field;
    QString column;  // the `tpgcl` column; empty for the button
    QString caption; // empty for the name, which has none
    bool shown;
    bool stopOption; // the stop option it starts with; double-clicking flips it
    bool toggles;    // whether double-clicking flips its stop
};

// The entry options; they hold for the whole run.
struct EntryOptions
{
    bool upperCase = true;       // "输入字母时全部大写(&Q)"
    bool autoInputMethod = true; // "自动启闭输入法(&F)"
    bool dropDownAll = false;    // "所有组合框自动下拉"
    bool copyName = true;        // "自动输入名称(&N)"
    bool copySize = false;       // "自动输入规格(&D)"
    bool copyLocation = true;    // "自动输入所在位置(&C)"
    bool copySystem = true;      // "自动输入所在系统(&T)"
    bool copyUnit = true;        // "自动输入单位(&H)"
    bool copyCode = true;        // "自动输入代号(&J)"
    bool copyRemark = false;     // "自动输入备注(&Z)"
};

// What the record entry dialog does, without its widgets: the row being
// entered, the fields' stops and the Enter and Backspace moves between them,
// the check of "增加(&A)", the values copied into the next row and the
// drop-down lists. A new row is stored as one undoable step when it is added;
// a row being edited is written, as one step, only where a value changed.
class RecordEntry
{
public:
    explicit RecordEntry(EntryOptions options = {});

    static const QList<EntryFieldDef>& fields();
    static const EntryFieldDef& def(EntryField field);
    // The text a field holds after typing: letters upper-cased when asked; in
    // the location and the system the 21 ASCII characters that would disturb a
    // column name of the distribution list become their full-width forms.
    static QString typedText(EntryField field, const QString& text, bool upperCase);
    static QChar fullWidthOf(QChar c); // c itself when it has no substitute
    static const QString& substitutedCharacters();
    // Inserts a value at the top of a list unless the list holds it (letter
    // case ignored); true when it was inserted.
    static bool addToTop(QStringList& list, const QString& value);
    // The categories the category choice dialog offers, "无" first.
    static const QStringList& categoryChoices();

    const EntryOptions& options() const { return m_options; }

    // Binding: the project whose detail table rows are entered into.
    void bind(Document* document);
    Document* document() const { return m_document; }

    // The row being entered
    void startAppend(); // a new row with the values copied from the last one added
    void startEdit(qint64 rowid);
    bool isAppending() const { return m_rowid == 0; }
    qint64 rowid() const { return m_rowid; }
    QString text(EntryField field) const { return m_texts[index(field)]; }
    void setText(EntryField field, const QString& text);
    bool isChanged() const { return m_texts != m_original; }
    void revert() { m_texts = m_original; } // the navigator's cancel
    // `sl` as the read-only box shows it: multiplier times the expression's
    // value; empty while the expression does not evaluate.
    QString quantityText() const;

    // Stops and navigation
    bool stops(EntryField field) const { return m_stops[index(field)]; }
    bool stopOption(EntryField field) const { return m_stopOptions[index(field)]; }
    void toggleStop(EntryField field);
    // The next shown field after `from` that stops, in tab order, wrapping round.
    EntryField nextStop(EntryField from) const;
    bool movesOnEnter(EntryField field, const QString& text) const;
    std::optional<EntryField> backspaceTarget(EntryField field) const;

    // Storing
    // "数据输入不全!" unless a name or a size and an expression are
    // given; the expression's own message when it does not evaluate.
    bool validate(Prompter& prompter) const;
    // "增加(&A)": checks and stores the row, then starts the next one.
    bool add(Prompter& prompter);
    enum class Settled
    {
        Stored,
        Dropped,   // an appended row without a quantity expression
        Unchanged, // nothing to write
        Refused    // the check failed; the row stays as typed
    };
    // When the dialog moves off the row or closes: a new row without an
    // expression is dropped; otherwise the row is checked (when `check`) and
    // stored.
    Settled settle(Prompter& prompter, bool check);
    // The navigator: settles the row and moves `delta` rows in the table's view.
    bool moveBy(int delta, Prompter& prompter);
    int rowsAdded() const { return m_rowsAdded; }

    // Drop-down lists: Name, Size, Location, Code, System and Remark.
    QStringList& list(EntryField field);
    const QStringList& list(EntryField field) const;
    bool hasList(EntryField field) const;
    // A value left in a field goes to the top of its list; true when it is new there.
    bool noteValue(EntryField field, const QString& text);

    // The category choice dialog's "确定": the name goes to the top of the name
    // list and into the row being entered; a category other than "无" is kept
    // in `prjparam` as the name's category. False for an empty name.
    bool chooseName(const QString& name, const QString& category);
    // Keeps a name's category in `prjparam`: a row with `data` the name and
    // `name` the category; a row for the name already there takes the category.
    static void keepCategory(Project& project, const QString& name, const QString& category);

private:
    static int index(EntryField field) { return int(field); }
    Table* detail() const;
    QList<QVariant> rowValues(const Table& table) const;
    void store();

    EntryOptions m_options;
    Document* m_document = nullptr;
    qint64 m_rowid = 0;
    std::array<QString, EntryFieldCount> m_texts;
    std::array<QString, EntryFieldCount> m_original;
    std::array<bool, EntryFieldCount> m_stops{};
    std::array<bool, EntryFieldCount> m_stopOptions{};
    QHash<int, QStringList> m_lists;
    int m_rowsAdded = 0;
};
