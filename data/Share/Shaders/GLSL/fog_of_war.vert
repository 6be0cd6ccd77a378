// Line-of-sight shading: the vertex's "LOSKoef" (0 unseen, 0.5 partly seen, 1 seen) passes to the
// fragment with texture-coordinate set 0 and the vertex colour.
attribute float LOSKoef;
varying float losKoef;

void main()
{
    gl_Position = ftransform();
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_FrontColor = gl_Color;
    losKoef = LOSKoef;
}
