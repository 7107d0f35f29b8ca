// The document as the one way rows, options and parameters change: an edit
// scope is one step whatever writes inside it, "modified" follows the
// history, and open editors store what they hold before the history moves.
#include "core/storage/Document.h"
#include "core/Failure.h"
#include "core/storage/Project.h"
#include "core/storage/Templates.h"
#include "support/TestFolder.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

class DocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString path = folder.file(QStringLiteral("p.tvp"));
        Templates::createProjectDatabase(path);
        project = std::make_unique<Project>(path);
        document = std::make_unique<Document>(*project);
    }
    void TearDown() override { document.reset(); }

    Table& detail() { return project->detail(); }
    QStringList names()
    {
        QStringList names;
        for (int i = 0; i < detail().orderSize(); ++i)
            names.append(detail().rowValue(detail().orderRow(i), name()).toString());
        return names;
    }
    int name() { return detail().requireField(QStringLiteral("Mc")); }
    void append(const QString& text)
    {
        detail().append();
        detail().setValue(name(), text);
        detail().post();
    }
    ChangeSet renameFirst(const QString& text)
    {
        ChangeSet changes;
        changes.updates.append({detail().orderRow(0).rowid, {name()}, {text}});
        return changes;
    }

    TestFolder folder;
    std::unique_ptr<Project> project;
    std::unique_ptr<Document> document;
};

// Cursor writes, change sets and nested scopes inside one scope are one step;
// undoing it takes every part back in reverse order.
TEST_F(DocumentTest, EverythingWrittenInAScopeIsOneStep)
{
    document->edit(QStringLiteral("增加记录"), [&] {
        append(QStringLiteral("甲"));
        document->apply(detail(), renameFirst(QStringLiteral("乙")));
        document->edit(QStringLiteral("inner"), [&] { append(QStringLiteral("丙")); });
        document->setParam(QStringLiteral("prngcname"), QStringLiteral("工程"));
    });
    EXPECT_EQ(names(), (QStringList{QStringLiteral("乙"), QStringLiteral("丙")}));
    EXPECT_EQ(document->history().count(), 1);
    EXPECT_EQ(document->history().undoText(), QStringLiteral("增加记录"));
    EXPECT_TRUE(project->isModified());

    ASSERT_TRUE(document->undo());
    EXPECT_EQ(names(), QStringList());
    EXPECT_NE(project->param(QStringLiteral("prngcname")), QStringLiteral("工程"));
    EXPECT_FALSE(project->isModified());
    ASSERT_TRUE(document->redo());
    EXPECT_EQ(names(), (QStringList{QStringLiteral("乙"), QStringLiteral("丙")}));
    EXPECT_EQ(project->param(QStringLiteral("prngcname")), QStringLiteral("工程"));
}

// Work that fails half way leaves what it wrote, and undo takes that back.
TEST_F(DocumentTest, AFailedScopeIsStillOneUndoableStep)
{
    EXPECT_THROW(document->edit(QStringLiteral("导入"),
                                [&] {
                                    append(QStringLiteral("甲"));
                                    throw Failure(QStringLiteral("坏"));
                                }),
                 Failure);
    EXPECT_EQ(names(), QStringList{QStringLiteral("甲")});
    EXPECT_EQ(document->history().undoText(), QStringLiteral("导入"));
    ASSERT_TRUE(document->undo());
    EXPECT_EQ(names(), QStringList());
}

// Nothing written, nothing recorded; an option set twice to its value is no step.
TEST_F(DocumentTest, ScopesAndValuesThatChangeNothingLeaveNoStep)
{
    document->edit(QStringLiteral("空"), [] {});
    document->apply(detail(), ChangeSet());
    const bool fgde = project->option(QStringLiteral("fgde"));
    document->setOption(QStringLiteral("fgde"), fgde);
    EXPECT_EQ(document->history().count(), 0);
    EXPECT_FALSE(project->isModified());

    document->setOption(QStringLiteral("fgde"), !fgde);
    EXPECT_EQ(document->history().undoText(), QStringLiteral("设置选项"));
    EXPECT_TRUE(project->isModified());
    ASSERT_TRUE(document->undo());
    EXPECT_EQ(project->option(QStringLiteral("fgde")), fgde);
    EXPECT_FALSE(project->isModified());
}

// An editor stores what it holds as a step of its own before undo, which then
// takes that step back; one that cannot store it stops the move.
TEST_F(DocumentTest, EditorsCommitBeforeTheHistoryMoves)
{
    struct Editor : PendingEditor
    {
        std::function<bool()> commit;
        bool commitPending() override { return commit(); }
    } editor;
    document->addEditor(&editor);
    append(QStringLiteral("旧"));
    document->edit(QStringLiteral("改"), [&] { append(QStringLiteral("甲")); });

    editor.commit = [&] {
        document->edit(QStringLiteral("增加记录"), [&] { append(QStringLiteral("乙")); });
        editor.commit = [] { return true; };
        return true;
    };
    ASSERT_TRUE(document->undo());
    EXPECT_EQ(names(), (QStringList{QStringLiteral("旧"), QStringLiteral("甲")}));
    EXPECT_EQ(document->history().redoText(), QStringLiteral("增加记录"));

    editor.commit = [] { return false; };
    EXPECT_FALSE(document->undo());
    EXPECT_FALSE(document->redo());
    EXPECT_EQ(names(), (QStringList{QStringLiteral("旧"), QStringLiteral("甲")}));
    document->removeEditor(&editor);
}

TEST_F(DocumentTest, OnePassAtATime)
{
    {
        Document::BusyScope first(*document);
        EXPECT_TRUE(first.acquired());
        Document::BusyScope second(*document);
        EXPECT_FALSE(second.acquired());
        EXPECT_TRUE(document->isBusy());
    }
    EXPECT_FALSE(document->isBusy());
}

// A detail table whose row key reached its largest value was reported as a full disk;
// the user is told that no more rows can be numbered, and the rows stay as they were.
TEST_F(DocumentTest, ExhaustedRowKeysAreNotReportedAsAFullDisk)
{
    append(QStringLiteral("甲"));
    project->database().exec(QStringLiteral(
        "UPDATE sqlite_sequence SET seq = 9223372036854775807 WHERE name = 'tpgcl'"));
    const auto expectExhausted = [](const std::function<void()>& work) {
        try {
            work();
            ADD_FAILURE() << "a row was added";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.message(), QStringLiteral("记录编号已用尽，无法再增加记录"));
        }
    };
    expectExhausted(
        [&] { document->edit(QStringLiteral("增加记录"), [&] { append(QStringLiteral("乙")); }); });
    detail().cancel();
    expectExhausted(
        [&] { project->database().exec(QStringLiteral("INSERT INTO tpgcl (Mc) VALUES ('丙')")); });
    EXPECT_EQ(names(), QStringList{QStringLiteral("甲")});
}

} // namespace
