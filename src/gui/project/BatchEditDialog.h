#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>

class GuiPrompter;
class ProjectView;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

// "批量修改、替换": one modeless dialog for the frame that stays on top and
// sets or replaces the text of one column in the active project window's
// selected rows, or in all rows of its view when fewer than two are selected.
class BatchEditDialog : public QDialog
{
    Q_OBJECT
public:
    // One per frame, which makes it on first use; the dialog works on the
    // active view, or on the one it was shown for when none is active.
    BatchEditDialog(GuiPrompter& prompter, QWidget* frame,
                    std::function<ProjectView*()> activeView);

    // Shows the dialog for this window (and later for whichever is active).
    void showFor(ProjectView* view);
    // The title by the selection of the active project window.
    void updateTitle();
    // "修改(&M)".
    void modify();

    QComboBox* fieldBox() const { return m_field; }
    QComboBox* targetBox() const { return m_target; }
    QComboBox* conditionBox() const { return m_condition; }
    QCheckBox* conditionCheck() const { return m_useCondition; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ProjectView* target() const;
    void fieldChanged();
    static void remember(QComboBox* box, const QString& text);

    enum class Keys
    {
        Any,
        Digits,    // 0 to 9, "." and Backspace
        FullWidth, // location and system: ASCII signs become full width
    };

    GuiPrompter& m_prompter;
    std::function<ProjectView*()> m_activeView;
    QPointer<ProjectView> m_view;
    QComboBox* m_field = nullptr;
    QCheckBox* m_useCondition = nullptr;
    QWidget* m_conditionRow = nullptr;
    QComboBox* m_condition = nullptr;
    QComboBox* m_target = nullptr;
    QPushButton* m_modify = nullptr;
    Keys m_targetKeys = Keys::Any;
    Keys m_conditionKeys = Keys::Any;
};
