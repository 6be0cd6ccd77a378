// A spot light behind the shadow map rendered from it (perspective: shadowCam divides by w).
uniform vec4 lightColor;
uniform vec3 lightPos;
uniform vec3 lightDirection;
uniform float fullRad;
uniform float endRad;
uniform float cutoff;
uniform float cutoff2;
uniform mat4 shadowCam;
varying vec3 worldPos;
varying vec3 worldNormal;
uniform sampler2DShadow shadowMapTex;

float Lit()
{
    vec4 s = shadowCam * vec4(worldPos, 1.0);
    if (s.w <= 0.0)
        return 1.0;
    vec3 c = s.xyz / s.w;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0 || c.z > 1.0)
        return 1.0;
    return shadow2D(shadowMapTex, c).r;
}

void main()
{
    vec3 toLight = lightPos - worldPos;
    float d = length(toLight);
    float share = 0.0;
    if (d > 0.0 && d <= endRad) {
        vec3 l = toLight / d;
        float k = dot(-l, lightDirection);
        float cone = 1.0;
        if (k < cos(radians(cutoff2)))
            cone = 0.0;
        else if (k < cos(radians(cutoff)))
            cone = 1.0 - (degrees(acos(clamp(k, -1.0, 1.0))) - cutoff) / (cutoff2 - cutoff);
        float lambert = dot(l, normalize(worldNormal));
        float range = d > fullRad ? 1.0 - (d - fullRad) / (endRad - fullRad) : 1.0;
        if (lambert >= 0.0348995 && cone > 0.0)
            share = cone * lambert * range * Lit();
    }
    gl_FragColor = vec4(lightColor.rgb * share, 1.0);
}
