#pragma once
// Undo and redo of graph edits: the command base, the group that makes several commands one step,
// and the process-wide stack that runs commands, keeps the last ten steps for undo and the last ten
// undone ones for redo, and holds the engine's clipboard of copied nodes.
//
// Threads: engine thread only, except canUndo and canRedo, which read counters that every change
// of the lists updates, so any thread may ask.
#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ObjectRegistry.h"
#include "engine/effects/generators/ShaderTypes.h"
#include "engine/graph/Connectable.h"

class ClipOpening;
class Shader;
class VideoSource;
struct LibraryFile;

// One undoable edit. Made with make_shared and held by the stack or a group. Every command class
// counts under the one registry name "Command".
class Command {
public:
    Command();
    virtual ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    virtual void execute() = 0;
    virtual void undo() = 0;

private:
    LifetimeTracker lifetime;
};

// Several commands as one undo step: execute runs them first to last, undo last to first.
class GroupCommand : public Command {
public:
    void execute() override;
    void undo() override;

    std::vector<std::shared_ptr<Command>> commands;  // in the order they were executed
};

class CommandStack {
public:
    // Each list keeps at most this many steps; the oldest is dropped.
    static constexpr size_t maxSteps = 10;

    // Created empty on first use; never destroyed.
    static CommandStack& instance();

    // Runs the command and records it: into the open group, else as the newest undo step. A command
    // whose execute throws is not recorded; the exception reaches the caller.
    void execute(const std::shared_ptr<Command>& command);
    // Records an executed command as the newest undo step and empties the redo list.
    void pushUndo(const std::shared_ptr<Command>& command);
    // Nothing happens on an empty list. A command whose undo (or re-execute) throws is lost.
    void undo();
    void redo();
    bool canUndo() const { return undoCount.load() > 0; }
    bool canRedo() const { return redoCount.load() > 0; }
    // Empties both lists; the open group and the clipboard stay.
    void clear();
    // Groups nest: only the outermost end records the group, and only when it holds a command.
    void beginGroup();
    void endGroup();
    std::vector<std::shared_ptr<Connectable>> clipboard() const { return clipboardNodes; }

    // ---- Convenience operations: make the command, execute it, return what it made ----
    // A type without an effect class gives null and records nothing.
    std::shared_ptr<Shader> addShader(ShaderType type);
    // A generator source; null (nothing recorded) when none could be made.
    std::shared_ptr<VideoSource> addShaderVideoSource(ShaderSourceType type);
    // A video-file source for the clip at `path`, named after `name` without its extension. With
    // `opened` (finished) the source takes that clip over at once; else its clip opens off the engine thread.
    std::shared_ptr<VideoSource> addFileVideoSource(const std::string& name, const std::string& path,
                                                    std::shared_ptr<ClipOpening> opened = nullptr);
    // A library video source for the catalogue entry; recorded.
    std::shared_ptr<VideoSource> addLibraryVideoSource(const std::shared_ptr<LibraryFile>& file);
    // Null (nothing recorded) when the graph refused the connection.
    std::shared_ptr<Connection> makeConnection(const std::shared_ptr<Connectable>& start,
                                               const std::shared_ptr<Connectable>& end, ConnectionType type,
                                               int32_t outputSlot, int32_t inputSlot, bool markDirty);
    void removeShader(const std::shared_ptr<Shader>& shader);
    void removeVideoSource(const std::shared_ptr<VideoSource>& source);
    void removeConnection(const std::shared_ptr<Connection>& connection);
    void copy(const std::vector<std::shared_ptr<Connectable>>& nodes);
    // An image, icon, text or webcam source (`kind` a VideoSourceType); null (nothing recorded)
    // for any other kind.
    std::shared_ptr<VideoSource> addInputVideoSource(int32_t kind, const std::string& name, const std::string& path,
                                                     int32_t deviceIndex);

    // Engine thread only.
    std::deque<std::shared_ptr<Command>> undoStack;  // oldest at the front
    std::deque<std::shared_ptr<Command>> redoStack;  // oldest at the front
    std::shared_ptr<GroupCommand> openGroup;         // set while groupDepth > 0
    int32_t groupDepth = 0;
    std::vector<std::shared_ptr<Connectable>> clipboardNodes;

private:
    CommandStack() = default;
    // Records an executed command (the second half of execute).
    void record(const std::shared_ptr<Command>& command);
    void updateCounts();

    // Any thread: the sizes of the two lists.
    std::atomic<size_t> undoCount{0};
    std::atomic<size_t> redoCount{0};
};

// Closes one group level when the scope ends, by return or by exception.
class CommandGroupGuard {
public:
    CommandGroupGuard() { CommandStack::instance().beginGroup(); }
    ~CommandGroupGuard() { CommandStack::instance().endGroup(); }
    CommandGroupGuard(const CommandGroupGuard&) = delete;
    CommandGroupGuard& operator=(const CommandGroupGuard&) = delete;
};
