#version 330 core
// Pie Split: the active inputs "tex1" .. "tex10" share the circle in equal sectors, in slot order,
// starting at "rotation" degrees and running clockwise on screen.
uniform sampler2D tex1;
uniform sampler2D tex2;
uniform sampler2D tex3;
uniform sampler2D tex4;
uniform sampler2D tex5;
uniform sampler2D tex6;
uniform sampler2D tex7;
uniform sampler2D tex8;
uniform sampler2D tex9;
uniform sampler2D tex10;
uniform int tex1_active;
uniform int tex2_active;
uniform int tex3_active;
uniform int tex4_active;
uniform int tex5_active;
uniform int tex6_active;
uniform int tex7_active;
uniform int tex8_active;
uniform int tex9_active;
uniform int tex10_active;
uniform float time;
uniform vec2 dimensions;
uniform float rotation;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    int flags[10] = int[10](tex1_active, tex2_active, tex3_active, tex4_active, tex5_active, tex6_active,
                             tex7_active, tex8_active, tex9_active, tex10_active);
    int count = 0;
    for (int i = 0; i < 10; ++i) count += flags[i] != 0 ? 1 : 0;
    if (count == 0) {
        fragColor = vec4(0.0);
        return;
    }
    vec2 p = (texCoordVarying - 0.5) * dimensions;
    float degrees = mod(atan(p.y, p.x) * 57.29578 - rotation, 360.0);
    int sector = min(int(degrees / (360.0 / float(count))), count - 1);
    int chosen = 0;
    int seen = 0;
    for (int i = 0; i < 10; ++i) {
        if (flags[i] != 0) {
            if (seen == sector) chosen = i + 1;
            seen += 1;
        }
    }
    vec2 uv = texCoordVarying;
    vec4 c = vec4(0.0);
    if (chosen == 1) c = texture(tex1, uv);
    else if (chosen == 2) c = texture(tex2, uv);
    else if (chosen == 3) c = texture(tex3, uv);
    else if (chosen == 4) c = texture(tex4, uv);
    else if (chosen == 5) c = texture(tex5, uv);
    else if (chosen == 6) c = texture(tex6, uv);
    else if (chosen == 7) c = texture(tex7, uv);
    else if (chosen == 8) c = texture(tex8, uv);
    else if (chosen == 9) c = texture(tex9, uv);
    else if (chosen == 10) c = texture(tex10, uv);
    fragColor = c;
}
