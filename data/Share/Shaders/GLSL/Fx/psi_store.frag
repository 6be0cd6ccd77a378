// fxPsiStore: the psi image kept as the history of the next frame.
uniform sampler2D fxPsiStoreTex0;
void main()
{
    gl_FragColor = texture2D(fxPsiStoreTex0, gl_TexCoord[0].st);
}
