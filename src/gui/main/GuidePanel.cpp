/*
 * Lays out guide steps as a vertical column of checkable buttons under a note, with arrows between
 * them, all kept above a trailing stretch. addStep adds one button per step name. setStep sets a
 * step's enabled state, check mark, icon, tool tip and a done property, and isDone reads that
 * property back. A click's own toggle is undone, so the mark follows only setStep.
 */
#include "gui/main/GuidePanel.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

GuidePanel::GuidePanel(QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("guidepanel"));
    auto* note = new QLabel(QStringLiteral("按顺序完成各步骤，已完成的步骤打勾。"), this);
    note->setWordWrap(true);
    m_layout->addWidget(note);
    m_layout->addStretch(1); // the steps stand together at the top
}

void GuidePanel::addStep(const QString& name, const QString& text, const std::function<void()>& run)
{
    if (!m_buttons.isEmpty()) {
        auto* arrow = new QLabel(QStringLiteral("↓"), this);
        arrow->setAlignment(Qt::AlignCenter);
        // Inserting at count() - 1 puts each arrow and button just above the stretch added in the
        // constructor; the arrow goes in only from the second step on.
        m_layout->insertWidget(m_layout->count() - 1, arrow);
    }
    auto* button = new QPushButton(text, this);
    button->setObjectName(QStringLiteral("guide_") + name);
    button->setCheckable(true);
    button->setFocusPolicy(Qt::TabFocus);
    // A click runs the step; the mark is the project's state, not the click's.
    connect(button, &QPushButton::clicked, this, [this, button, name, run] {
        // Resets the toggle the click just made to the recorded state before running the step;
        // only a later setStep changes it.
        button->setChecked(isDone(name));
        run();
    });
    m_layout->insertWidget(m_layout->count() - 1, button);
    m_buttons.insert(name, button);
    m_texts.insert(name, text);
}

void GuidePanel::setStep(const QString& name, bool enabled, bool done)
{
    // An unknown step name is ignored.
    QPushButton* b = m_buttons.value(name);
    if (!b)
        return;
    b->setEnabled(enabled);
    b->setChecked(done);
    b->setIcon(done ? style()->standardIcon(QStyle::SP_DialogApplyButton) : QIcon());
    b->setToolTip(done ? QStringLiteral("已完成") : QStringLiteral("未完成"));
    b->setProperty("done", done);
}

bool GuidePanel::isDone(const QString& name) const
{
    QPushButton* b = m_buttons.value(name);
    return b && b->property("done").toBool();
}
