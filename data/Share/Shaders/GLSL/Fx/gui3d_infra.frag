// gui3dInfra: the interface in the thermal view: bright, as hot as it gets.
uniform sampler2D gui3dBasicTex;
uniform vec4 gui3dBasicCol;

void main()
{
    vec4 base = texture2D(gui3dBasicTex, gl_TexCoord[0].st) * gui3dBasicCol;
    gl_FragColor = vec4(1.0, 1.0, 1.0, base.a);
}
