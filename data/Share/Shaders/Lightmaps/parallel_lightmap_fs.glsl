// A parallel light: the cosine between the normal and the light's direction, everywhere.
uniform vec4 lightColor;
uniform vec3 lightDirection;
varying vec3 worldPos;
varying vec3 worldNormal;

void main()
{
    float lambert = dot(-lightDirection, normalize(worldNormal));
    float share = lambert >= 0.0348995 ? lambert : 0.0;
    gl_FragColor = vec4(lightColor.rgb * share, 1.0);
}
