// Diffuse map: the texel modulated by the vertex colour.
uniform sampler2D diffuseTex;

void main()
{
    gl_FragColor = texture2D(diffuseTex, gl_TexCoord[0].st) * gl_Color;
}
