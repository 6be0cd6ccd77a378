// fxHdrCompose: the scene exposed for the adapted brightness, the bloom added, tinted by the
// gradient. Params: x more bloom, y gradient tint, z exposure bias, w unused.
uniform sampler2D fxHdrComposeSrcTex0;
uniform sampler2D fxHdrComposeSrcTex1;
uniform sampler2D fxHdrComposeSrcTex2;
uniform sampler2D fxHdrComposeSrcTex3;
uniform sampler2D fxHdrGradient;
uniform vec4 fxHdrComposeParams;
const vec3 LUMA = vec3(0.299, 0.587, 0.114);

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    float adapted = texture2D(fxHdrComposeSrcTex0, vec2(0.5)).r;
    float exposure = clamp(0.5 / max(adapted, 0.05), 0.75, 1.5) + fxHdrComposeParams.z;
    vec3 scene = texture2D(fxHdrComposeSrcTex1, uv).rgb * exposure;
    vec3 bloom = texture2D(fxHdrComposeSrcTex2, uv).rgb * (0.3 + fxHdrComposeParams.x)
               + texture2D(fxHdrComposeSrcTex3, uv).rgb * 0.05;
    vec3 colour = scene + bloom;
    vec3 tint = texture2D(fxHdrGradient, vec2(clamp(dot(colour, LUMA), 0.0, 1.0), 0.5)).rgb;
    gl_FragColor = vec4(mix(colour, colour * tint, fxHdrComposeParams.y), 1.0);
}
