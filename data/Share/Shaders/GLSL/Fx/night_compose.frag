// fxNightCompose: the amplified image through the night gradient, with moving scan lines.
uniform sampler2D fxNightComposeTex0;
uniform sampler2D fxNightComposeTex1;
uniform sampler2D fxNightComposeTex2;
uniform float fxNightComposeTimer;
void main()
{
    vec2 uv = gl_TexCoord[0].st;
    float level = clamp(texture2D(fxNightComposeTex0, uv).r, 0.0, 1.0);
    vec3 colour = texture2D(fxNightComposeTex1, vec2(level, 0.5)).rgb;
    float lines = texture2D(fxNightComposeTex2, uv * vec2(1.0, 64.0) + vec2(0.0, fxNightComposeTimer)).r;
    gl_FragColor = vec4(colour * (0.85 + 0.15 * lines), 1.0);
}
