#pragma once

#include "core/storage/ChangeSet.h"

#include <QList>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

class Table;

// One step of a project's history, already done when it is recorded.
class EditCommand
{
public:
    explicit EditCommand(QString text) : m_text(std::move(text)) {}
    virtual ~EditCommand() = default;
    EditCommand(const EditCommand&) = delete;
    EditCommand& operator=(const EditCommand&) = delete;

    const QString& text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }
    virtual void undo() = 0;
    virtual void redo() = 0;
    // Memory the step holds, in bytes.
    virtual qint64 cost() const = 0;

private:
    QString m_text;
};

// A step that changed rows of one or more tables. It holds, per table, the
// change set that leads the other way; undoing or redoing swaps it for the
// set that returns. Tables are undone in the reverse order of their changes.
class RowChangeCommand : public EditCommand
{
public:
    RowChangeCommand(QString text, QList<std::pair<Table*, ChangeSet>> inverses);
    RowChangeCommand(QString text, Table& table, ChangeSet inverse);
    void undo() override;
    void redo() override;
    qint64 cost() const override;
    bool isEmpty() const;
    // Per table, the change set that leads the other way.
    const QList<std::pair<Table*, ChangeSet>>& changes() const { return m_changes; }

private:
    QList<std::pair<Table*, ChangeSet>> m_changes;
};

// A step made of parts done one after the other: undone in reverse order.
class StepCommand : public EditCommand
{
public:
    StepCommand(QString text, std::vector<std::unique_ptr<EditCommand>> parts);
    void undo() override;
    void redo() override;
    qint64 cost() const override;

private:
    std::vector<std::unique_ptr<EditCommand>> m_parts;
};
