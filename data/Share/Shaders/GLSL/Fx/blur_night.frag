// fxBlurNight: a five-tap blur along the step in fxBlurNightParams.xy, scaled by fxBlurNightParams.z, plus fxBlurNightParams.w.
uniform sampler2D fxBlurNightTex;
uniform vec4 fxBlurNightParams;

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    vec2 d = fxBlurNightParams.xy;
    vec4 sum = texture2D(fxBlurNightTex, uv) * 0.375
             + (texture2D(fxBlurNightTex, uv + d) + texture2D(fxBlurNightTex, uv - d)) * 0.25
             + (texture2D(fxBlurNightTex, uv + 2.0 * d) + texture2D(fxBlurNightTex, uv - 2.0 * d)) * 0.0625;
    vec4 result = sum * fxBlurNightParams.z + vec4(fxBlurNightParams.w);
    gl_FragColor = result;
}
