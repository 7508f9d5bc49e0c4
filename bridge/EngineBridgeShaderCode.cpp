// The bridge's shader code wrappers: reading, live-compiling and reverting an effect's program.
#include <QStringDecoder>
#include <cstdlib>

#include "bridge/BridgeConversions.h"
#include "bridge/EngineBridge.h"
#include "engine/api/halcyra_engine.h"

using bridge::takeString;
using bridge::utf8;

QString EngineBridge::shaderSourcePath(const QString& shaderId) const {
    return takeString(hlc_get_shader_source_path(utf8(shaderId).constData()));
}

QString EngineBridge::shaderSource(const QString& shaderId) const {
    char* bytes = hlc_get_shader_source(utf8(shaderId).constData());
    if (!bytes) return {};
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    // Programs saved by older editors may be Latin-1: read them as such rather than with holes.
    if (decoder.hasError()) text = QString::fromLatin1(bytes);
    std::free(bytes);
    return text;
}

bool EngineBridge::shaderHasSourceOverride(const QString& shaderId) const {
    return hlc_shader_has_source_override(utf8(shaderId).constData());
}

ShaderCompileResult EngineBridge::setShaderFragmentSource(const QString& shaderId, const QString& source) {
    HLCShaderCompileResult outcome =
        hlc_set_shader_fragment_source(utf8(shaderId).constData(), utf8(source).constData());
    ShaderCompileResult result{outcome.ok, QString::fromUtf8(outcome.log), outcome.errorLine};
    hlc_free_shader_compile_result(&outcome);
    return result;
}

void EngineBridge::revertShaderSource(const QString& shaderId) {
    hlc_revert_shader_source(utf8(shaderId).constData());
}
