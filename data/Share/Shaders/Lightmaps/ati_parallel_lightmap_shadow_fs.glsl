// A parallel light behind a shadow map that holds the depth packed into red, green and blue (where
// the driver cannot render depth textures). A texel still at its cleared 0 holds no caster.
uniform vec4 lightColor;
uniform vec3 lightDirection;
uniform mat4 shadowCam;
uniform sampler2D shadowMapTex;
varying vec3 worldPos;
varying vec3 worldNormal;

float Lit()
{
    vec4 s = shadowCam * vec4(worldPos, 1.0);
    vec3 c = s.xyz / s.w;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0 || c.z > 1.0)
        return 1.0;
    float stored = dot(texture2D(shadowMapTex, c.xy).rgb, vec3(1.0, 1.0 / 255.0, 1.0 / 65025.0));
    return stored == 0.0 || c.z - 0.002 <= stored ? 1.0 : 0.0;
}

void main()
{
    float lambert = dot(-lightDirection, normalize(worldNormal));
    float share = lambert >= 0.0348995 ? lambert * Lit() : 0.0;
    gl_FragColor = vec4(lightColor.rgb * share, 1.0);
}
