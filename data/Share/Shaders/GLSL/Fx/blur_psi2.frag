// fxBlurPsi2: the second blur of the psi view, mixed with the psi history so that movement trails.
uniform sampler2D fxBlurPsi2Tex0;
uniform sampler2D fxBlurPsi2Tex1;
uniform vec4 fxBlurPsiParams;
void main()
{
    vec2 uv = gl_TexCoord[0].st;
    vec2 d = fxBlurPsiParams.xy;
    vec4 sum = texture2D(fxBlurPsi2Tex0, uv) * 0.375
             + (texture2D(fxBlurPsi2Tex0, uv + d) + texture2D(fxBlurPsi2Tex0, uv - d)) * 0.25
             + (texture2D(fxBlurPsi2Tex0, uv + 2.0 * d) + texture2D(fxBlurPsi2Tex0, uv - 2.0 * d)) * 0.0625;
    vec4 history = texture2D(fxBlurPsi2Tex1, uv);
    gl_FragColor = mix(sum * fxBlurPsiParams.z, history, 0.3);
}
