#version 330 core
// Glitch RGB: each row's red is read from one side and its blue from the other, by amounts taken
// from the texture tex2 as it scrolls past at speed; amplitude scales the tears (1 tears by about
// a fifth of the width). Rows are grouped into bands of uneven height, so the tears come in slabs.
uniform sampler2D tex;
uniform sampler2D tex2;
uniform vec2 dimensions;
uniform float time;
uniform float amplitude;
uniform float speed;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 uv = texCoordVarying;
    float scroll = time * speed;
    // Bands: the texture's own grain, read along one column, quantised.
    float band = floor(uv.y * 24.0 + texture(tex2, vec2(0.13, uv.y * 0.5 + scroll * 0.2)).g * 6.0);
    // The stones and their dark seams of the texture give calm rows and sudden tears; red and
    // blue read it at places half a tile apart.
    float redTear = (texture(tex2, vec2(band / 37.0 + scroll, scroll * 0.37)).r - 0.45) * 4.0;
    float blueTear = (texture(tex2, vec2(band / 37.0 + scroll + 0.5, scroll * 0.37 + 0.5)).b - 0.45) * 4.0;
    vec2 tear = vec2(redTear, blueTear) * amplitude * 0.2;
    vec4 green = texture(tex, uv);
    vec4 red = texture(tex, vec2(clamp(uv.x + tear.x, 0.0, 1.0), uv.y));
    vec4 blue = texture(tex, vec2(clamp(uv.x - tear.y, 0.0, 1.0), uv.y));
    fragColor = vec4(red.r, green.g, blue.b, max(green.a, max(red.a, blue.a)));
}
