#pragma once

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;

// The one-line input box: a caption, a prompt, one field with a starting text
// (optionally masked) and the buttons "确定" and "取消".
class InputBox : public QDialog
{
    Q_OBJECT
public:
    InputBox(const QString& title, const QString& prompt, const QString& text, bool masked,
             QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    // Shows the box modally: the text when "确定" was pressed, else nothing.
    static std::optional<QString> ask(QWidget* parent, const QString& title, const QString& prompt,
                                      const QString& text, bool masked);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_prompt;
    QLineEdit* m_field;
};
