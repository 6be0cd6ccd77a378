// Diffuse map darkened where the shadow map says the light is hidden.
uniform sampler2D diffuseTex;
uniform sampler2DShadow shadowMapTex;

void main()
{
    float lit = shadow2DProj(shadowMapTex, gl_TexCoord[2]).r;
    vec4 surface = texture2D(diffuseTex, gl_TexCoord[0].st) * gl_Color;
    gl_FragColor = vec4(surface.rgb * (0.5 + 0.5 * lit), surface.a);
}
