// The lightmap alone over the vertex colour.
uniform sampler2D lightMapTex;

void main()
{
    gl_FragColor = vec4(texture2D(lightMapTex, gl_TexCoord[1].st).rgb, 1.0) * gl_Color;
}
