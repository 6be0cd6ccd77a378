// gui3dHide: the interface element leaves no colour (alpha 0).
uniform sampler2D gui3dBasicTex;
uniform vec4 gui3dBasicCol;

void main()
{
    vec4 base = texture2D(gui3dBasicTex, gl_TexCoord[0].st) * gui3dBasicCol;
    gl_FragColor = vec4(base.rgb, 0.0);
}
