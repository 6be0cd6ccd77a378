// An omni light: full strength up to fullRad, fading linearly to nothing at endRad, times the
// cosine between the normal and the light; grazing light (below about 2 degrees) adds nothing.
uniform vec4 lightColor;
uniform vec3 lightPos;
uniform float fullRad;
uniform float endRad;
varying vec3 worldPos;
varying vec3 worldNormal;

void main()
{
    vec3 toLight = lightPos - worldPos;
    float d = length(toLight);
    float share = 0.0;
    if (d > 0.0 && d <= endRad) {
        float lambert = dot(toLight / d, normalize(worldNormal));
        float range = d > fullRad ? 1.0 - (d - fullRad) / (endRad - fullRad) : 1.0;
        if (lambert >= 0.0348995)
            share = lambert * range;
    }
    gl_FragColor = vec4(lightColor.rgb * share, 1.0);
}
