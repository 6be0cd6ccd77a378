// Diffuse map lit by its lightmap.
uniform sampler2D diffuseTex;
uniform sampler2D lightMapTex;

void main()
{
    vec4 surface = texture2D(diffuseTex, gl_TexCoord[0].st);
    vec4 light = texture2D(lightMapTex, gl_TexCoord[1].st);
    gl_FragColor = vec4(surface.rgb * light.rgb, surface.a) * gl_Color;
}
