// Diffuse map tinted by a material colour.
uniform sampler2D diffuseTex;
uniform vec4 tintColor;

void main()
{
    gl_FragColor = texture2D(diffuseTex, gl_TexCoord[0].st) * gl_Color * tintColor;
}
