// Track lines: a brightness wave runs along the lines with geoTime (milliseconds), once every
// 2.1 seconds at a given point.
uniform float geoTime;
varying float pulse;

void main()
{
    gl_Position = ftransform();
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_FrontColor = gl_Color;
    float phase = mod(geoTime, 2094.4) * 0.003;
    pulse = 0.8 + 0.2 * sin(phase - 0.2 * (gl_Vertex.x + gl_Vertex.y + gl_Vertex.z));
}
