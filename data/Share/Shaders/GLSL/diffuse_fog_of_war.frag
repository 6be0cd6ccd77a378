// Line-of-sight shading of a diffuse map: unseen places keep a fifth of their colour, partly seen
// ones three fifths.
uniform sampler2D diffuseTex;
varying float losKoef;

void main()
{
    vec4 texel = texture2D(diffuseTex, gl_TexCoord[0].st) * gl_Color;
    gl_FragColor = vec4(texel.rgb * mix(0.2, 1.0, clamp(losKoef, 0.0, 1.0)), texel.a);
}
