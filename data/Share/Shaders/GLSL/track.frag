// Diffuse map (unit 0) and vertex colour with the track's pulse.
uniform sampler2D diffuseTex;
varying float pulse;

void main()
{
    vec4 colour = texture2D(diffuseTex, gl_TexCoord[0].st) * gl_Color;
    gl_FragColor = vec4(colour.rgb * pulse, colour.a);
}
