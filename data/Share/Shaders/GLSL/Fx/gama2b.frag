// fxSmartGama2B: the reduced scene kept as the bloom source of the compose.
uniform sampler2D fxSmartGama2BTex;
void main()
{
    gl_FragColor = vec4(texture2D(fxSmartGama2BTex, gl_TexCoord[0].st).rgb, 1.0);
}
