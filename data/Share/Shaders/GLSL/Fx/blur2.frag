// fxBlur2: a five-tap blur along the step in fxBlur2Params.xy, scaled by fxBlur2Params.z, plus fxBlur2Params.w.
uniform sampler2D fxBlur2SrcTex;
uniform vec4 fxBlur2Params;

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    vec2 d = fxBlur2Params.xy;
    vec4 sum = texture2D(fxBlur2SrcTex, uv) * 0.375
             + (texture2D(fxBlur2SrcTex, uv + d) + texture2D(fxBlur2SrcTex, uv - d)) * 0.25
             + (texture2D(fxBlur2SrcTex, uv + 2.0 * d) + texture2D(fxBlur2SrcTex, uv - 2.0 * d)) * 0.0625;
    vec4 result = sum * fxBlur2Params.z + vec4(fxBlur2Params.w);
    gl_FragColor = result;
}
