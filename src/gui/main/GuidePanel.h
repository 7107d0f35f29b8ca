#pragma once

#include <QHash>
#include <QWidget>
#include <functional>

class QPushButton;
class QVBoxLayout;

// "操作导航": the day's steps from a new project to the printed list, one
// button each, marked once the step is done for the active project.
class GuidePanel : public QWidget
{
    Q_OBJECT
public:
    explicit GuidePanel(QWidget* parent = nullptr);

    void addStep(const QString& name, const QString& text, const std::function<void()>& run);
    void setStep(const QString& name, bool enabled, bool done);
    QPushButton* button(const QString& name) const { return m_buttons.value(name); }
    bool isDone(const QString& name) const;

private:
    QVBoxLayout* m_layout;
    QHash<QString, QPushButton*> m_buttons;
    QHash<QString, QString> m_texts;
};
