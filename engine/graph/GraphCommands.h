#pragma once
// The undoable edits of the render graph. Each command keeps the graph objects themselves, so an
// undone removal brings back the very node with its id, settings and values; connections always come
// back as new objects with new ids. The edits go through ShaderChainerService and
// VideoSourceService; no command touches their maps itself.
//
// Threads: engine thread only (CommandStack runs them).
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/effects/generators/ShaderTypes.h"
#include "engine/graph/Command.h"
#include "engine/graph/Connectable.h"

class ClipOpening;
class Oscillator;
class Parameter;
class Settings;
class Shader;
class VideoSource;
struct LibraryFile;

// Every connection of a node: its inputs by ascending slot, then its outputs by ascending slot, each
// slot's in the order made.
std::vector<std::shared_ptr<Connection>> connectionsOf(const Connectable& node);

// What removing a node takes out of the parameter and oscillation services: its registered
// Parameters and oscillators, its favourite Parameters, the driven (audio-reactive) Parameters, the
// running oscillators and the stage mark. A node that comes back gets exactly that back, and
// nothing it did not have (a fresh source's own settings are never registered, for one).
class NodeRegistration {
public:
    // Call before the node is removed.
    void capture(Connectable& node);
    // Call once the node is registered again: everything but the stage mark.
    void restore();
    // Call once the node's connections are made again, which move stage marks down the chain.
    void restoreStageMark();

private:
    std::string nodeId;
    bool isStageNode = false;
    std::vector<std::shared_ptr<Parameter>> registeredParameters;
    std::vector<std::shared_ptr<Parameter>> favoriteParameters;
    std::vector<std::shared_ptr<Parameter>> drivenParameters;
    std::vector<std::shared_ptr<Oscillator>> registeredOscillators;
    std::vector<std::shared_ptr<Oscillator>> runningOscillators;
};

class AddShaderCommand : public Command {
public:
    explicit AddShaderCommand(ShaderType type) : type(type) {}
    void execute() override;
    void undo() override;

    const ShaderType type;
    std::shared_ptr<Shader> shader;  // made by the first execute; null when the type has no class
    NodeRegistration registration;
};

class AddShaderVideoSourceCommand : public Command {
public:
    explicit AddShaderVideoSourceCommand(ShaderSourceType type) : type(type) {}
    void execute() override;
    void undo() override;

    const ShaderSourceType type;
    std::shared_ptr<VideoSource> source;  // made by the first execute
    NodeRegistration registration;
};

// The output size around the addition of a clip, which makes the output as large as itself when it
// is the first: undoing the addition puts the size from before it back, redoing it the clip's size,
// each only while the output still has the size the other left (a later change of the size stays).
class OutputSizeEdit {
public:
    // Runs `add`, recording the size before and after it the first time.
    template <class Add>
    void execute(bool isFirstTime, Add add) {
        const Size before = current();
        add();
        if (isFirstTime) {
            sizeBefore = before;
            sizeAfter = current();
        } else {
            putBack(sizeBefore, sizeAfter);
        }
    }
    using Size = std::pair<float, float>;
    // Call after the removal that undoes the addition.
    void undo() { putBack(sizeAfter, sizeBefore); }
    // A change the added source made itself after the addition (its clip opened later) belongs to
    // the addition when the addition changed nothing.
    void adoptLaterChange(const Size& before, const Size& after) {
        if (sizeBefore != sizeAfter) return;
        sizeBefore = before;
        sizeAfter = after;
    }

private:
    static Size current();
    // Sets `to` when the output has the size `from` and the addition changed the size at all.
    void putBack(const Size& from, const Size& to) const;
    Size sizeBefore{0.0f, 0.0f};
    Size sizeAfter{0.0f, 0.0f};
};

// A video-file source; its id is made by the first execute.
class AddFileVideoSourceCommand : public Command {
public:
    AddFileVideoSourceCommand(std::string name, std::string path, std::shared_ptr<ClipOpening> opened)
        : name(std::move(name)), path(std::move(path)), opened(std::move(opened)) {}
    void execute() override;
    void undo() override;

    const std::string name;
    const std::string path;
    std::shared_ptr<ClipOpening> opened;  // the clip, opened before; the first execute hands it on
    std::shared_ptr<VideoSource> source;  // made by the first execute
    NodeRegistration registration;
    OutputSizeEdit outputSize;
};

// ---- library video sources ----
class AddLibraryVideoSourceCommand : public Command {
public:
    explicit AddLibraryVideoSourceCommand(std::shared_ptr<LibraryFile> file) : file(std::move(file)) {}
    void execute() override;
    void undo() override;

    const std::shared_ptr<LibraryFile> file;
    std::shared_ptr<VideoSource> source;  // made by the first execute
    NodeRegistration registration;
    OutputSizeEdit outputSize;
};
// ---- end of library video sources ----

class RemoveShaderCommand : public Command {
public:
    explicit RemoveShaderCommand(std::shared_ptr<Shader> shader) : shader(std::move(shader)) {}
    void execute() override;
    void undo() override;

    const std::shared_ptr<Shader> shader;
    std::vector<std::shared_ptr<Connection>> connections;  // as they were at the last execute
    NodeRegistration registration;
};

class RemoveVideoSourceCommand : public Command {
public:
    explicit RemoveVideoSourceCommand(std::shared_ptr<VideoSource> source);
    void execute() override;
    void undo() override;

    const std::shared_ptr<VideoSource> source;
    const std::string id;
    std::vector<std::shared_ptr<Connection>> connections;
    NodeRegistration registration;
};

class MakeConnectionCommand : public Command {
public:
    MakeConnectionCommand(std::shared_ptr<Connectable> start, std::shared_ptr<Connectable> end, ConnectionType type,
                          int32_t outputSlot, int32_t inputSlot, bool markDirty)
        : start(std::move(start)), end(std::move(end)), type(type), outputSlot(outputSlot), inputSlot(inputSlot),
          markDirty(markDirty) {}
    void execute() override;
    void undo() override;

    const std::shared_ptr<Connectable> start;
    const std::shared_ptr<Connectable> end;
    const ConnectionType type;
    const int32_t outputSlot;
    const int32_t inputSlot;
    const bool markDirty;
    std::shared_ptr<Connection> connection;  // made by the last execute; null when refused
    std::shared_ptr<Connection> replaced;    // the connection the last execute broke in that input
};

class RemoveConnectionCommand : public Command {
public:
    explicit RemoveConnectionCommand(std::shared_ptr<Connection> connection) : connection(std::move(connection)) {}
    void execute() override;
    void undo() override;

    std::shared_ptr<Connection> connection;  // the given one, then the one the last undo made
};

// Removes every source, effect and connection and forgets the open workspace; undo puts the nodes
// and connections back (the workspace stays forgotten).
class ClearGraphCommand : public Command {
public:
    void execute() override;
    void undo() override;

    std::vector<std::shared_ptr<Shader>> shaders;
    std::vector<std::shared_ptr<VideoSource>> sources;
    std::vector<std::shared_ptr<Connection>> connections;
    std::vector<NodeRegistration> shaderRegistrations;
    std::vector<NodeRegistration> sourceRegistrations;
    std::shared_ptr<nlohmann::json> keptNodes;  // ShaderChainerService::keptNodes
};

// Makes the given nodes the clipboard; its undo changes nothing.
class CopyCommand : public Command {
public:
    explicit CopyCommand(std::vector<std::shared_ptr<Connectable>> nodes) : nodes(std::move(nodes)) {}
    void execute() override;
    void undo() override {}

    const std::vector<std::shared_ptr<Connectable>> nodes;
};

// ---- text, image, icon and webcam sources ----
// An image, icon, text (plain, typewriter, scrolling) or webcam source at the origin of the graph
// view; its id is made by the first execute. `path` serves the image, `deviceIndex` the webcam.
class AddInputVideoSourceCommand : public Command {
public:
    AddInputVideoSourceCommand(int32_t kind, std::string name, std::string path, int32_t deviceIndex)
        : kind(kind), name(std::move(name)), path(std::move(path)), deviceIndex(deviceIndex) {}
    void execute() override;
    void undo() override;

    const int32_t kind;  // a VideoSourceType
    const std::string name;
    const std::string path;
    const int32_t deviceIndex;
    std::shared_ptr<VideoSource> source;  // made by the first execute; null for another kind
    NodeRegistration registration;
};
// ---- end of text, image, icon and webcam sources ----
