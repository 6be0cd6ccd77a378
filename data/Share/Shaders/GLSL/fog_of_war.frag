// Line-of-sight shading of an untextured surface: unseen places keep a fifth of their colour.
varying float losKoef;

void main()
{
    gl_FragColor = vec4(gl_Color.rgb * mix(0.2, 1.0, clamp(losKoef, 0.0, 1.0)), gl_Color.a);
}
