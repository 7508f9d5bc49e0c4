#pragma once
// Cyber Warehouse (ShaderType 167): a walk between racks of lit shelving. The canvas is cleared
// opaque black before the program runs. The generator factory names its settings "CyberWarehouse",
// the render graph "Cyber Warehouse".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class CyberWarehouseSettings : public TableSettings {
public:
    CyberWarehouseSettings(std::string shaderId, nlohmann::json json, std::string name);
};

class CyberWarehouseShader : public GeneratorShader {
public:
    explicit CyberWarehouseShader(CyberWarehouseSettings* settings);
    ShaderType type() override { return 167; }

    CyberWarehouseSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
    void beginCanvas(const ofFbo& input) override;
};
