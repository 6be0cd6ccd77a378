// fxBlurPsi: a five-tap blur along the step in fxBlurPsiParams.xy, scaled by fxBlurPsiParams.z, plus fxBlurPsiParams.w.
uniform sampler2D fxBlurPsiTex;
uniform vec4 fxBlurPsiParams;

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    vec2 d = fxBlurPsiParams.xy;
    vec4 sum = texture2D(fxBlurPsiTex, uv) * 0.375
             + (texture2D(fxBlurPsiTex, uv + d) + texture2D(fxBlurPsiTex, uv - d)) * 0.25
             + (texture2D(fxBlurPsiTex, uv + 2.0 * d) + texture2D(fxBlurPsiTex, uv - 2.0 * d)) * 0.0625;
    vec4 result = sum * fxBlurPsiParams.z + vec4(fxBlurPsiParams.w);
    gl_FragColor = result;
}
