// blurH: a three-tap blur of the source along one axis.
uniform sampler2D srcTex;
void main()
{
    vec2 uv = gl_TexCoord[0].st;
    vec2 d = vec2(1.0 / 512.0, 0.0);
    gl_FragColor = texture2D(srcTex, uv) * 0.5 + (texture2D(srcTex, uv + d) + texture2D(srcTex, uv - d)) * 0.25;
}
