// Diffuse map (unit 0) and vertex colour, darkened by the sun's shade.
uniform sampler2D diffuseTex;
varying float shade;

void main()
{
    vec4 colour = texture2D(diffuseTex, gl_TexCoord[0].st) * gl_Color;
    gl_FragColor = vec4(colour.rgb * shade, colour.a);
}
