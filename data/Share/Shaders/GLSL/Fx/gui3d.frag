// gui3dBasic: the interface texture in the colour of its slot.
uniform sampler2D gui3dBasicTex;
uniform vec4 gui3dBasicCol;

void main()
{
    vec4 base = texture2D(gui3dBasicTex, gl_TexCoord[0].st) * gui3dBasicCol;
    gl_FragColor = base;
}
