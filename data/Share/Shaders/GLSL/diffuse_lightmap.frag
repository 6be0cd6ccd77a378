// Diffuse map lit by its lightmap. A lightmap holds half the light (room for light brighter than
// white): it counts twice, as the fixed pipeline's lightmap stage (modulate with RGB scale 2) counts it.
uniform sampler2D diffuseTex;
uniform sampler2D lightMapTex;

void main()
{
    vec4 surface = texture2D(diffuseTex, gl_TexCoord[0].st);
    vec3 light = 2.0 * texture2D(lightMapTex, gl_TexCoord[1].st).rgb;
    gl_FragColor = vec4(surface.rgb * light, surface.a) * gl_Color;
}
