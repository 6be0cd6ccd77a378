// fxHdrThreshold: what is brighter than the threshold, stretched, for the bloom.
uniform sampler2D fxHdrThresholdSrcTex;
void main()
{
    vec4 c = texture2D(fxHdrThresholdSrcTex, gl_TexCoord[0].st);
    gl_FragColor = vec4(max(c.rgb - vec3(0.6), vec3(0.0)) * 2.5, 1.0);
}
