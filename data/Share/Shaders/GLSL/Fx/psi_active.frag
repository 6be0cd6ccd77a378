// fxPsiActive: a psi-active object glows at the bright end of the psi gradient.
uniform sampler2D fxPsiActiveTex0;
void main()
{
    gl_FragColor = vec4(texture2D(fxPsiActiveTex0, vec2(0.9, 0.5)).rgb, 1.0);
}
