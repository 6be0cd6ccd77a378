// gui3dOverlay: the interface drawn over the scene, faint (the overlay alpha).
uniform sampler2D gui3dBasicTex;
uniform vec4 gui3dBasicCol;
uniform vec4 gui3dOverlayPar;
void main()
{
    vec4 base = texture2D(gui3dBasicTex, gl_TexCoord[0].st) * gui3dBasicCol;
    gl_FragColor = vec4(base.rgb * gui3dOverlayPar.rgb, base.a * gui3dOverlayPar.a);
}
