// gui3dHilight: a highlighted interface element pulses toward its highlight colour.
uniform sampler2D gui3dBasicTex;
uniform vec4 gui3dBasicCol;
uniform vec4 gui3dHilightCol;
uniform float gui3dHilightTimer;
void main()
{
    vec4 base = texture2D(gui3dBasicTex, gl_TexCoord[0].st) * gui3dBasicCol;
    float pulse = 0.5 + 0.5 * sin(gui3dHilightTimer * 6.2831853);
    gl_FragColor = mix(base, gui3dHilightCol, gui3dHilightCol.a * pulse * 0.5);
}
