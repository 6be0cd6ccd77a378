// fxBlurInfra: a five-tap blur along the step in fxBlurInfraParams.xy, scaled by fxBlurInfraParams.z, plus fxBlurInfraParams.w.
uniform sampler2D fxBlurInfraTex;
uniform vec4 fxBlurInfraParams;

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    vec2 d = fxBlurInfraParams.xy;
    vec4 sum = texture2D(fxBlurInfraTex, uv) * 0.375
             + (texture2D(fxBlurInfraTex, uv + d) + texture2D(fxBlurInfraTex, uv - d)) * 0.25
             + (texture2D(fxBlurInfraTex, uv + 2.0 * d) + texture2D(fxBlurInfraTex, uv - 2.0 * d)) * 0.0625;
    vec4 result = sum * fxBlurInfraParams.z + vec4(fxBlurInfraParams.w);
    gl_FragColor = result;
}
