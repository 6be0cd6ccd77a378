// Full-screen passes and interface geometry: position, texture-coordinate set 0 and the colour.
void main()
{
    gl_Position = ftransform();
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_FrontColor = gl_Color;
}
