// Shadow-mapped surfaces: the shadow camera's matrix maps the vertex into the shadow map.
uniform mat4 shadowCam;

void main()
{
    gl_Position = ftransform();
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_TexCoord[2] = shadowCam * gl_Vertex;
    gl_FrontColor = gl_Color;
}
