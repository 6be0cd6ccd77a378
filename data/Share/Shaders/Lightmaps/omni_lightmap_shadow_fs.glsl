// An omni light behind two paraboloid shadow maps: shadowMapTex sees the half-space of +z from the
// light, shadowMapTex2 that of -z. Both store the distance to the light over endRad.
uniform vec4 lightColor;
uniform vec3 lightPos;
uniform float fullRad;
uniform float endRad;
varying vec3 worldPos;
varying vec3 worldNormal;
uniform sampler2DShadow shadowMapTex;
uniform sampler2DShadow shadowMapTex2;

float Lit()
{
    vec3 d = worldPos - lightPos;
    float len = length(d);
    if (len <= 0.0)
        return 1.0;
    vec3 n = d / len;
    float depth = len / endRad - 0.01;
    if (n.z >= 0.0)
        return shadow2D(shadowMapTex, vec3(n.xy / (1.0 + n.z) * 0.5 + 0.5, depth)).r;
    return shadow2D(shadowMapTex2, vec3(n.xy / (1.0 - n.z) * 0.5 + 0.5, depth)).r;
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
