// A parallel light behind the shadow map: shadowCam takes the world position into the map's
// texture space, whose depth comparison says whether the light reaches it.
uniform vec4 lightColor;
uniform vec3 lightDirection;
uniform mat4 shadowCam;
uniform sampler2DShadow shadowMapTex;
varying vec3 worldPos;
varying vec3 worldNormal;

float Lit()
{
    vec4 s = shadowCam * vec4(worldPos, 1.0);
    vec3 c = s.xyz / s.w;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0 || c.z > 1.0)
        return 1.0;
    return shadow2D(shadowMapTex, c).r;
}

void main()
{
    float lambert = dot(-lightDirection, normalize(worldNormal));
    float share = lambert >= 0.0348995 ? lambert * Lit() : 0.0;
    gl_FragColor = vec4(lightColor.rgb * share, 1.0);
}
