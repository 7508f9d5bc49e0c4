/*
 * Pins down the undo and redo rules of the process-wide CommandStack: its length limit, how a
 * group becomes one step, and what empties the redo list. Tests run commands that append to the
 * fixture's journal and compare the text, which checks the order of execute and undo calls as well
 * as the list sizes. The stack outlives a test while its commands point into that test's journal,
 * so the fixture empties it before and after.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "engine/graph/Command.h"
#include "engine/graph/GraphCommands.h"

namespace {
// Writes what it does into a shared journal: "+name" on execute, "-name" on undo.
class JournalCommand : public Command {
public:
    JournalCommand(std::string* journal, std::string name, bool throws = false)
        : journal(journal), name(std::move(name)), throws(throws) {}
    void execute() override {
        if (throws) throw std::runtime_error("refused");
        *journal += "+" + name;
    }
    void undo() override { *journal += "-" + name; }

    std::string* journal;
    std::string name;
    bool throws;
};

int liveCommands() {
    // A registry without a "Command" entry reads as 0. The count covers the whole process, so
    // callers compare differences.
    return nlohmann::json::parse(ObjectRegistry::instance().toJson())["live"].value("Command", 0);
}

class CommandStackTest : public testing::Test {
protected:
    // Groups are closed first because clear leaves an open group open, and closing one can record
    // a step that clear then has to drop.
    void SetUp() override {
        while (stack.groupDepth > 0) stack.endGroup();
        stack.clear();
        stack.clipboardNodes.clear();
    }
    void TearDown() override { SetUp(); }
    void run(const std::string& name) { stack.execute(std::make_shared<JournalCommand>(&journal, name)); }

    CommandStack& stack = CommandStack::instance();
    std::string journal;
};
}  // namespace

// Steps 0 to 10 are eleven, so recording 10 pushes out 0. The eleventh undo finds an empty list
// and does nothing, which leaves ten steps to redo.
TEST_F(CommandStackTest, KeepsTheLastTenStepsAndDropsTheOldest) {
    for (int i = 0; i < 11; ++i) run(std::to_string(i));
    EXPECT_EQ(stack.undoStack.size(), 10u);
    journal.clear();
    for (int i = 0; i < 11; ++i) stack.undo();
    EXPECT_EQ(journal, "-10-9-8-7-6-5-4-3-2-1") << "the first step is no longer undoable";
    EXPECT_FALSE(stack.canUndo());
    EXPECT_EQ(stack.redoStack.size(), 10u);
}

TEST_F(CommandStackTest, RedoListSurvivesRedoAndIsClearedByANewStep) {
    run("a");
    run("b");
    run("c");
    stack.undo();
    stack.undo();
    stack.undo();
    journal.clear();
    stack.redo();
    stack.redo();
    EXPECT_TRUE(stack.canRedo());
    stack.redo();
    EXPECT_EQ(journal, "+a+b+c");
    stack.undo();
    // The undo just before put c on the redo list; recording d drops it, so the redo below adds
    // nothing to the journal.
    run("d");
    EXPECT_FALSE(stack.canRedo());
    stack.redo();
    EXPECT_EQ(journal, "+a+b+c-c+d") << "an empty redo list does nothing";
}

TEST_F(CommandStackTest, NestedGroupsAreOneStepUndoneNewestFirst) {
    run("x");
    stack.undo();  // leaves x to redo
    stack.beginGroup();
    stack.beginGroup();
    run("a");
    stack.endGroup();
    EXPECT_FALSE(stack.canUndo()) << "the inner end records nothing";
    EXPECT_TRUE(stack.canRedo()) << "commands inside an open group leave the redo list";
    run("b");
    stack.endGroup();
    ASSERT_EQ(stack.undoStack.size(), 1u);
    EXPECT_FALSE(stack.canRedo());
    journal.clear();
    stack.undo();
    stack.redo();
    EXPECT_EQ(journal, "-b-a+a+b");
}

TEST_F(CommandStackTest, EmptyGroupsAndUnmatchedEndsRecordNothing) {
    run("a");
    stack.undo();
    stack.endGroup();
    EXPECT_EQ(stack.groupDepth, 0);
    stack.beginGroup();
    stack.endGroup();
    EXPECT_FALSE(stack.canUndo());
    EXPECT_TRUE(stack.canRedo()) << "an empty group leaves the redo list as it was";
    // The unmatched endGroup above must not take the depth to -1, or this beginGroup would bring
    // it only to 0 and open no group.
    stack.beginGroup();
    EXPECT_EQ(stack.groupDepth, 1);
    stack.endGroup();
}

TEST_F(CommandStackTest, UndoInsideAnOpenGroupTakesBackTheNewestStep) {
    run("a");
    stack.beginGroup();
    run("b");
    // b has run but is still held by the open group, so the newest recorded step is a. endGroup
    // then records b, the one step left to undo.
    stack.undo();
    stack.endGroup();
    EXPECT_EQ(journal, "+a+b-a");
    ASSERT_EQ(stack.undoStack.size(), 1u);
    stack.undo();
    EXPECT_EQ(journal, "+a+b-a-b");
}

TEST_F(CommandStackTest, AThrowingCommandIsNotRecorded) {
    run("a");
    EXPECT_THROW(stack.execute(std::make_shared<JournalCommand>(&journal, "bad", true)), std::runtime_error);
    stack.beginGroup();
    EXPECT_THROW(stack.execute(std::make_shared<JournalCommand>(&journal, "bad", true)), std::runtime_error);
    // The refused command never joined the group, so the group closes empty and a stays the only
    // step.
    stack.endGroup();
    EXPECT_EQ(stack.undoStack.size(), 1u);
}

TEST_F(CommandStackTest, ClearEmptiesBothListsAndKeepsTheOpenGroup) {
    run("a");
    run("b");
    stack.undo();
    stack.beginGroup();
    run("c");
    stack.clear();
    EXPECT_FALSE(stack.canUndo());
    EXPECT_FALSE(stack.canRedo());
    // c joined the group before clear ran, so it is still there to be recorded when the group
    // ends.
    stack.endGroup();
    EXPECT_EQ(stack.undoStack.size(), 1u) << "the open group still becomes a step";
}

TEST_F(CommandStackTest, CopyTakesOneStepAndItsUndoKeepsTheClipboard) {
    run("a");
    stack.undo();
    stack.copy({});
    EXPECT_EQ(stack.undoStack.size(), 1u);
    EXPECT_FALSE(stack.canRedo()) << "a copy empties the redo list";
    // The copy is the newest step, so this undo takes back the copy and the journal stays at
    // "+a-a".
    stack.undo();
    EXPECT_TRUE(stack.clipboard().empty());
    EXPECT_EQ(journal, "+a-a");
}

TEST_F(CommandStackTest, CommandsCountUnderOneRegistryName) {
    auto before = liveCommands();
    {
        auto group = std::make_shared<GroupCommand>();
        group->commands.push_back(std::make_shared<CopyCommand>(std::vector<std::shared_ptr<Connectable>>{}));
        // The group and the copy inside it count one each; leaving the block destroys the group
        // and, with it, the copy it holds.
        EXPECT_EQ(liveCommands(), before + 2);
    }
    EXPECT_EQ(liveCommands(), before);
}
