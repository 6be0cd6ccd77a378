// glow: the image with its blurred bright parts added by the glow strength.
uniform sampler2D imgTex;
uniform sampler2D glowTex;
uniform float glowStr;
void main()
{
    vec2 uv = gl_TexCoord[0].st;
    gl_FragColor = vec4(texture2D(imgTex, uv).rgb + texture2D(glowTex, uv).rgb * glowStr, 1.0);
}
