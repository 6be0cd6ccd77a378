// The lightmap alone over the vertex colour. The material's only texture is the lightmap, so it is
// bound on unit 0 and its coordinates (the mesh's set 1) arrive on the first coordinate set. A
// lightmap holds half the light (room for light brighter than white): it counts twice, as the fixed
// pipeline's lightmap stage (modulate with RGB scale 2) counts it.
uniform sampler2D lightMapTex;

void main()
{
    vec3 light = 2.0 * texture2D(lightMapTex, gl_TexCoord[0].st).rgb;
    gl_FragColor = vec4(light, 1.0) * gl_Color;
}
