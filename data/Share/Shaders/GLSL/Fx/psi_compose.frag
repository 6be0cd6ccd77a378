// fxPsiCompose: the psi image through its gradient, with stars, haze and scan lines.
uniform sampler2D fxPsiComposeTex0;
uniform sampler2D fxPsiComposeTex1;
uniform sampler2D fxPsiComposeTex2;
uniform sampler2D fxPsiComposeTex3;
uniform sampler2D fxPsiComposeTex4;
uniform float fxPsiComposeTimer;
const vec3 LUMA = vec3(0.299, 0.587, 0.114);

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    vec4 c = texture2D(fxPsiComposeTex0, uv);
    float level = clamp(dot(c.rgb, LUMA), 0.0, 1.0);
    vec3 colour = texture2D(fxPsiComposeTex1, vec2(level, 0.5)).rgb;
    float haze = texture2D(fxPsiComposeTex3, uv + vec2(0.0, fxPsiComposeTimer)).r;
    vec3 stars = texture2D(fxPsiComposeTex4, uv * 4.0).rgb * 0.2;
    float lines = texture2D(fxPsiComposeTex2, uv * vec2(1.0, 64.0)).r;
    gl_FragColor = vec4((colour + stars) * (0.8 + 0.2 * lines) * (0.9 + 0.1 * haze), 1.0);
}
