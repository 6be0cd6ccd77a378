// The globe lit by the sun: the shade of a vertex is its normal against lightDir, both in the
// globe's own space, over a quarter of ambient light so that the night side stays readable.
uniform vec4 lightDir;
varying float shade;

void main()
{
    gl_Position = ftransform();
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_FrontColor = gl_Color;
    vec3 toLight = lightDir.xyz;
    float length2 = dot(toLight, toLight);
    toLight = length2 > 0.0 ? toLight * inversesqrt(length2) : vec3(0.0, 0.0, 1.0);
    shade = 0.25 + 0.75 * max(dot(normalize(gl_Normal), toLight), 0.0);
}
