// An omni light behind two paraboloid shadow maps holding the packed distance to the light over
// endRad in colour: shadowMapTex for +z, shadowMapTex2 for -z. A cleared texel (0) holds no caster.
uniform vec4 lightColor;
uniform vec3 lightPos;
uniform float fullRad;
uniform float endRad;
varying vec3 worldPos;
varying vec3 worldNormal;
uniform sampler2D shadowMapTex;
uniform sampler2D shadowMapTex2;

float Stored(vec4 texel)
{
    return dot(texel.rgb, vec3(1.0, 1.0 / 255.0, 1.0 / 65025.0));
}

float Lit()
{
    vec3 d = worldPos - lightPos;
    float len = length(d);
    if (len <= 0.0)
        return 1.0;
    vec3 n = d / len;
    float stored = n.z >= 0.0 ? Stored(texture2D(shadowMapTex, n.xy / (1.0 + n.z) * 0.5 + 0.5))
                              : Stored(texture2D(shadowMapTex2, n.xy / (1.0 - n.z) * 0.5 + 0.5));
    return stored == 0.0 || len / endRad - 0.01 <= stored ? 1.0 : 0.0;
}

void main()
{
    vec3 toLight = lightPos - worldPos;
    float d = length(toLight);
    float share = 0.0;
    if (d > 0.0 && d <= endRad) {
        float lambert = dot(toLight / d, normalize(worldNormal));
        float range = d > fullRad ? 1.0 - (d - fullRad) / (endRad - fullRad) : 1.0;
        if (lambert >= 0.0348995)
            share = lambert * range * Lit();
    }
    gl_FragColor = vec4(lightColor.rgb * share, 1.0);
}
