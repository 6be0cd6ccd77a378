// One half of an omni light's shadow: the caster's direction from the light is projected onto the
// paraboloid of the half-space that sign (+1 or -1) selects along z, its distance over maxDepth is
// the depth.
uniform vec3 lightPos;
uniform float maxDepth;
uniform float sign;
varying float side;

void main()
{
    vec3 d = gl_Vertex.xyz - lightPos;
    float len = length(d);
    vec3 n = len > 0.0 ? d / len : vec3(0.0, 0.0, sign);
    side = n.z * sign;
    gl_Position = vec4(n.xy / (1.0 + max(side, -0.99)), len / maxDepth * 2.0 - 1.0, 1.0);
}
