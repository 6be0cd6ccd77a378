// The accumulated light of a texel plus the ambient light. A texel that no face covers (alpha 0)
// takes the mean of its covered neighbours, so that filtering across chart borders finds no black.
uniform sampler2D inTex;
uniform vec3 ambient;
uniform float texelSizeX;
uniform float texelSizeY;

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    vec4 texel = texture2D(inTex, uv);
    vec3 light = texel.rgb;
    if (texel.a == 0.0) {
        vec3 sum = vec3(0.0);
        float count = 0.0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                vec4 n = texture2D(inTex, uv + vec2(float(dx) * texelSizeX, float(dy) * texelSizeY));
                if (n.a > 0.0) {
                    sum += n.rgb;
                    count += 1.0;
                }
            }
        }
        light = count > 0.0 ? sum / count : vec3(0.0);
    }
    gl_FragColor = vec4(min(ambient + light, vec3(1.0)), 1.0);
}
