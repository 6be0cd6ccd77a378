// A spot light: the omni terms inside the cone of cutoff degrees, fading linearly with the angle
// to nothing at cutoff2 degrees.
uniform vec4 lightColor;
uniform vec3 lightPos;
uniform vec3 lightDirection;
uniform float fullRad;
uniform float endRad;
uniform float cutoff;
uniform float cutoff2;
varying vec3 worldPos;
varying vec3 worldNormal;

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
        if (lambert >= 0.0348995)
            share = cone * lambert * range;
    }
    gl_FragColor = vec4(lightColor.rgb * share, 1.0);
}
