// A lightmap texel of a face: the vertex lands at its lightmap coordinate, the lighting runs on its
// world position and normal (the mesh transform applied).
uniform mat4 transfMat;
varying vec3 worldPos;
varying vec3 worldNormal;

void main()
{
    worldPos = (transfMat * gl_Vertex).xyz;
    worldNormal = mat3(transfMat[0].xyz, transfMat[1].xyz, transfMat[2].xyz) * gl_Normal;
    gl_Position = gl_ModelViewProjectionMatrix * vec4(gl_MultiTexCoord0.xy, 0.0, 1.0);
}
