// gui3dPsi: the interface in the psi view: its brightness in violet.
uniform sampler2D gui3dBasicTex;
uniform vec4 gui3dBasicCol;

void main()
{
    vec4 base = texture2D(gui3dBasicTex, gl_TexCoord[0].st) * gui3dBasicCol;
    float l = dot(base.rgb, vec3(0.333));
    gl_FragColor = vec4(l * 0.8, l * 0.4, l, base.a);
}
