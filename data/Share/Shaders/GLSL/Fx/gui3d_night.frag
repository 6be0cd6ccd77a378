// gui3dNight: the interface in the night view: its brightness in green.
uniform sampler2D gui3dBasicTex;
uniform vec4 gui3dBasicCol;

void main()
{
    vec4 base = texture2D(gui3dBasicTex, gl_TexCoord[0].st) * gui3dBasicCol;
    gl_FragColor = vec4(0.0, dot(base.rgb, vec3(0.333)), 0.0, base.a);
}
