#pragma once

#include "core/editing/RecordEntry.h"
#include "core/storage/Document.h"

#include <QDialog>
#include <QPointer>
#include <array>
#include <optional>

class GuiPrompter;
class ProjectView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;

// "工程量输入": the one modeless, stay-on-top dialog in which rows are typed
// by keyboard, bound to one project view at a time. What it does lives in
// RecordEntry; this class shows the fields and passes keys and clicks on.
class RecordEntryDialog : public QDialog, private PendingEditor
{
    Q_OBJECT
public:
    // One per frame, which makes it on first use.
    RecordEntryDialog(GuiPrompter& prompter, QWidget* frame);
    ~RecordEntryDialog() override;

    // Binds the dialog to the window and shows it: on a new row ("增加记录")
    // or on the window's current row ("编辑记录").
    void showFor(ProjectView& view, bool editCurrent);
    // Re-binds an open dialog to the window that became active.
    void follow(ProjectView& view);
    // The window goes away: the row being entered is stored as it stands (a
    // new row without a quantity expression is dropped) and the dialog closes.
    void release(ProjectView& view);
    ProjectView* boundWindow() const { return m_view; }

    RecordEntry& entry() { return m_entry; }
    QWidget* fieldWidget(EntryField field) const { return m_widgets[int(field)]; }
    QLabel* hintBar() const { return m_hint; }
    // The input method state the dialog last asked for, and how often it
    // switched it.
    bool inputMethodOn() const { return m_inputMethodOn; }
    int inputMethodSwitches() const { return m_inputMethodSwitches; }

public slots:
    void addRow();
    void reject() override; // Escape closes like "关闭(&C)"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void buildFields();
    QWidget* buildButtons();
    void bindTo(ProjectView& view);
    void bindDocument(Document* document);
    // Before the history moves, the project is saved or a pass runs: the row
    // typed so far is stored as its own step; the dialog stays open on the
    // next row. A new row without an expression waits in the dialog.
    bool commitPending() override;
    // After an undo or redo: a row being edited that is gone leaves the
    // dialog on a new row; one left as it was shows its values anew.
    void followHistory();
    void loadLists();
    void loadFields();
    void focusField(EntryField field);
    void moveOn(EntryField from);
    void focusOnReturn(EntryField field);
    EntryField fieldOf(QObject* object) const;
    QLineEdit* lineEditOf(EntryField field) const;
    void typed(EntryField field, const QString& text);
    void leaveField(EntryField field);
    bool isNewName(const QString& text) const;
    // The chosen name joins the lists; the focus goes to `next`, else the
    // name's next stop.
    bool chooseNewName(const QString& text, std::optional<EntryField> next = {});
    void paintStop(EntryField field);
    void restoreStops();
    void storeStops() const;
    void switchInputMethod(EntryField field);
    void navigate(int delta);
    void cancelRowChange();
    void countClick();
    void flashTick();
    void copyNamesToWindow();
    void syncTexts();
    void settleQuietly();
    void showRow();
    void followCurrentRow();

    GuiPrompter& m_prompter;
    RecordEntry m_entry;
    QPointer<ProjectView> m_view;
    std::array<QWidget*, EntryFieldCount> m_widgets{};
    QLabel* m_hint = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPushButton* m_categoryButton = nullptr;
    QToolButton* m_prior = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_cancel = nullptr;
    QCheckBox* m_autoComplete = nullptr;
    QTimer* m_flash = nullptr;
    int m_flashTicks = 0;
    int m_clicks = 0;
    bool m_inputMethodOn = false;
    int m_inputMethodSwitches = 0;
    bool m_loading = false;
    bool m_closing = false;
    std::optional<EntryField> m_focusOnReturn;
};
