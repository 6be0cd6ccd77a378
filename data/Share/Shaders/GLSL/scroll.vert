// Texture-coordinate set 0 scrolled along s once per period of scrollTime (0 to 1).
uniform float scrollTime;

void main()
{
    gl_Position = ftransform();
    gl_TexCoord[0] = gl_MultiTexCoord0 + vec4(scrollTime, 0.0, 0.0, 0.0);
    gl_FrontColor = gl_Color;
}
