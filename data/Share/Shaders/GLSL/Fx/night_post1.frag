// fxNightPost1: light amplification: brightness raised, the interface mask (alpha) kept.
uniform sampler2D fxNightPost1Tex0;
const vec3 LUMA = vec3(0.299, 0.587, 0.114);

void main()
{
    vec4 c = texture2D(fxNightPost1Tex0, gl_TexCoord[0].st);
    float amplified = clamp(dot(c.rgb, LUMA) * 3.0 + 0.1, 0.0, 1.0);
    gl_FragColor = vec4(vec3(amplified), c.a);
}
