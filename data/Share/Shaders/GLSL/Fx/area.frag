// fxArea: an exit area: its texture, a wave moving outward and scan lines over time.
uniform sampler2D fxAreaTex0;
uniform sampler2D fxAreaTex1;
uniform sampler2D fxAreaTex2;
uniform float fxAreaTime;
void main()
{
    vec2 uv = gl_TexCoord[0].st;
    vec4 area = texture2D(fxAreaTex0, uv);
    float wave = texture2D(fxAreaTex1, vec2(fract(length(uv - 0.5) * 2.0 - fxAreaTime), 0.5)).r;
    float lines = texture2D(fxAreaTex2, uv * vec2(1.0, 32.0) + vec2(0.0, fxAreaTime)).r;
    gl_FragColor = vec4(area.rgb * (0.6 + 0.4 * wave) * (0.8 + 0.2 * lines), area.a);
}
