// As the depth-texture variant, and the distance over maxDepth travels to the fragment, which
// writes it as colour.
uniform vec3 lightPos;
uniform float maxDepth;
uniform float sign;
varying float side;
varying float depth;

void main()
{
    vec3 d = gl_Vertex.xyz - lightPos;
    float len = length(d);
    vec3 n = len > 0.0 ? d / len : vec3(0.0, 0.0, sign);
    side = n.z * sign;
    depth = len / maxDepth;
    gl_Position = vec4(n.xy / (1.0 + max(side, -0.99)), depth * 2.0 - 1.0, 1.0);
}
