#version 330 core
// Select Shader: what a shader source shows before a generator is chosen: the input frame over a
// quiet slate gradient.
uniform sampler2D tex;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec4 frame = texture(tex, texCoordVarying);
    vec2 c = texCoordVarying - 0.5;
    vec3 slate = mix(vec3(0.16, 0.17, 0.2), vec3(0.05, 0.05, 0.07), dot(c, c) * 2.5);
    fragColor = vec4(mix(slate, frame.rgb, frame.a * 0.5), 1.0);
}
