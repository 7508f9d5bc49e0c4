/*
 * Turns an id into a node by asking the video source and effect services in turn: findConnectable
 * tries sources first, findShader effects first, and both give null for an unknown id.
 */
#include "engine/api/NodeLookup.h"

#include "engine/graph/ShaderChainerService.h"
#include "engine/sources/VideoSourceService.h"

std::shared_ptr<Connectable> findConnectable(const std::string& id) {
    if (auto source = VideoSourceService::getService()->videoSourceForId(id)) return source;
    return ShaderChainerService::getService()->shaderForId(id);
}

std::shared_ptr<Shader> findShader(const std::string& id) {
    if (auto shader = ShaderChainerService::getService()->shaderForId(id)) return shader;
    auto source = VideoSourceService::getService()->videoSourceForId(id);
    return source && source->type == VideoSourceType_Shader ? source->generatorShader() : nullptr;
}
