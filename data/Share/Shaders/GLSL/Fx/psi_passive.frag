// fxPsiPassive: a surface without psi shows as dim noise through the psi gradient.
uniform sampler2D fxPsiPassiveTex0;
uniform sampler2D fxPsiPassiveTex1;
void main()
{
    float noise = texture2D(fxPsiPassiveTex0, gl_TexCoord[0].st).r;
    gl_FragColor = vec4(texture2D(fxPsiPassiveTex1, vec2(0.1 + 0.2 * noise, 0.5)).rgb, 1.0);
}
