// Three ground textures on set 0: the second weighted by the vertex green, the third by the
// vertex alpha over the mix of the first two.
uniform sampler2D groundTex0;
uniform sampler2D groundTex1;
uniform sampler2D groundTex2;

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    vec4 ground = mix(texture2D(groundTex0, uv), texture2D(groundTex1, uv), gl_Color.g);
    gl_FragColor = vec4(mix(ground, texture2D(groundTex2, uv), gl_Color.a).rgb, 1.0);
}
