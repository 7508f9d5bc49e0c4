/*
 * Runs graph edits and moves them between an undo and a redo list. An edit is executed first and
 * recorded afterwards, either into the open group or as a new undo step, which empties the redo
 * list. The operations that return a new object mostly record only when one was made, while
 * removing and copying go through the general execute. Each change of a list is followed by a
 * refresh of the counters that other threads read.
 */
#include "engine/graph/Command.h"

#include "engine/graph/GraphCommands.h"
#include "engine/graph/Shader.h"
#include "engine/sources/VideoSource.h"

Command::Command() { lifetime.track("Command"); }

Command::~Command() = default;

// The members already ran one by one while the group was open, so the stack calls this only on
// redo.
void GroupCommand::execute() {
    for (const auto& command : commands) command->execute();
}

// Backwards, so that each member finds the graph as its own execute left it.
void GroupCommand::undo() {
    for (auto command = commands.rbegin(); command != commands.rend(); ++command) (*command)->undo();
}

CommandStack& CommandStack::instance() {
    static CommandStack* stack = new CommandStack();  // never destroyed: commands outlive static teardown
    return *stack;
}

namespace {
void trimFront(std::deque<std::shared_ptr<Command>>& list) {
    while (list.size() > CommandStack::maxSteps) list.pop_front();
}
}  // namespace

void CommandStack::execute(const std::shared_ptr<Command>& command) {
    command->execute();
    record(command);
}

// A command that joins an open group leaves the redo list alone; that list is emptied when the
// group is pushed, and an empty group never touches it.
void CommandStack::record(const std::shared_ptr<Command>& command) {
    if (openGroup)
        openGroup->commands.push_back(command);
    else
        pushUndo(command);
}

void CommandStack::pushUndo(const std::shared_ptr<Command>& command) {
    undoStack.push_back(command);
    trimFront(undoStack);
    redoStack.clear();
    updateCounts();
}

// The local pointer keeps the command alive between the two lists. The counts are refreshed before
// the command runs as well as after, so they match the lists even if it throws.
void CommandStack::undo() {
    if (undoStack.empty()) return;
    std::shared_ptr<Command> command = undoStack.back();
    undoStack.pop_back();
    updateCounts();
    command->undo();
    redoStack.push_back(command);
    trimFront(redoStack);
    updateCounts();
}

void CommandStack::redo() {
    if (redoStack.empty()) return;
    std::shared_ptr<Command> command = redoStack.back();
    redoStack.pop_back();
    updateCounts();
    command->execute();
    // Pushed directly, because pushUndo would empty the redo list: after three undos, one redo
    // must leave two steps to redo.
    undoStack.push_back(command);
    trimFront(undoStack);
    updateCounts();
}

void CommandStack::clear() {
    undoStack.clear();
    redoStack.clear();
    updateCounts();
}

// Only the step from depth 0 makes a group; inner levels add to the same one.
void CommandStack::beginGroup() {
    if (groupDepth++ == 0) openGroup = std::make_shared<GroupCommand>();
}

void CommandStack::endGroup() {
    // An end without a begin is ignored, which keeps the depth from going negative.
    if (groupDepth == 0) return;
    if (--groupDepth > 0) return;
    std::shared_ptr<GroupCommand> group = std::move(openGroup);
    // The group is detached before it is pushed, so later commands become steps of their own.
    openGroup = nullptr;
    if (group && !group->commands.empty()) pushUndo(group);
}

// The two stores are separate, so another thread may briefly see one new count beside one old.
void CommandStack::updateCounts() {
    undoCount = undoStack.size();
    redoCount = redoStack.size();
}

// ---- Convenience operations --------------------------------------------------------------------

std::shared_ptr<Shader> CommandStack::addShader(ShaderType type) {
    auto command = std::make_shared<AddShaderCommand>(type);
    command->execute();
    if (command->shader) record(command);  // a type without a class leaves nothing to undo
    return command->shader;
}

std::shared_ptr<VideoSource> CommandStack::addShaderVideoSource(ShaderSourceType type) {
    auto command = std::make_shared<AddShaderVideoSourceCommand>(type);
    command->execute();
    // Recording a failed attempt would use up one of the ten steps and empty the redo list for
    // nothing.
    if (command->source) record(command);
    return command->source;
}

std::shared_ptr<VideoSource> CommandStack::addFileVideoSource(const std::string& name, const std::string& path,
                                                              std::shared_ptr<ClipOpening> opened) {
    auto command = std::make_shared<AddFileVideoSourceCommand>(name, path, std::move(opened));
    command->execute();
    if (command->source) record(command);
    return command->source;
}

std::shared_ptr<VideoSource> CommandStack::addLibraryVideoSource(const std::shared_ptr<LibraryFile>& file) {
    auto command = std::make_shared<AddLibraryVideoSourceCommand>(file);
    command->execute();
    record(command);
    return command->source;
}

std::shared_ptr<Connection> CommandStack::makeConnection(const std::shared_ptr<Connectable>& start,
                                                         const std::shared_ptr<Connectable>& end, ConnectionType type,
                                                         int32_t outputSlot, int32_t inputSlot, bool markDirty) {
    auto command = std::make_shared<MakeConnectionCommand>(start, end, type, outputSlot, inputSlot, markDirty);
    command->execute();
    if (command->connection) record(command);  // refused: the graph is unchanged
    return command->connection;
}

void CommandStack::removeShader(const std::shared_ptr<Shader>& shader) {
    execute(std::make_shared<RemoveShaderCommand>(shader));
}

void CommandStack::removeVideoSource(const std::shared_ptr<VideoSource>& source) {
    execute(std::make_shared<RemoveVideoSourceCommand>(source));
}

void CommandStack::removeConnection(const std::shared_ptr<Connection>& connection) {
    execute(std::make_shared<RemoveConnectionCommand>(connection));
}

// A copy is an undo step like any edit, so outside a group it also empties the redo list.
void CommandStack::copy(const std::vector<std::shared_ptr<Connectable>>& nodes) {
    execute(std::make_shared<CopyCommand>(nodes));
}

std::shared_ptr<VideoSource> CommandStack::addInputVideoSource(int32_t kind, const std::string& name,
                                                              const std::string& path, int32_t deviceIndex) {
    auto command = std::make_shared<AddInputVideoSourceCommand>(kind, name, path, deviceIndex);
    command->execute();
    if (command->source) record(command);
    return command->source;
}
