// A quad over the lightmap texture; its texture coordinates address the accumulated light.
void main()
{
    gl_Position = ftransform();
    gl_TexCoord[0] = gl_MultiTexCoord0;
}
