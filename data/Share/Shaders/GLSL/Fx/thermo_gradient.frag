// fxThermoGradient: heat (the blurred scene's brightness) through the thermal gradient, with scan
// lines and a drifting haze.
uniform sampler2D fxThermoGradientTxtr0;
uniform sampler2D fxThermoGradientTxtr1;
uniform sampler2D fxThermoGradientTxtr2;
uniform sampler2D fxThermoGradientTxtr3;
uniform float fxThermoGradientTimer;
const vec3 LUMA = vec3(0.299, 0.587, 0.114);

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    float heat = clamp(dot(texture2D(fxThermoGradientTxtr0, uv).rgb, LUMA), 0.0, 1.0);
    float haze = texture2D(fxThermoGradientTxtr3, uv + vec2(fxThermoGradientTimer, 0.0)).r;
    vec3 colour = texture2D(fxThermoGradientTxtr1, vec2(clamp(heat + 0.05 * (haze - 0.5), 0.0, 1.0), 0.5)).rgb;
    float lines = texture2D(fxThermoGradientTxtr2, uv * vec2(1.0, 64.0)).r;
    gl_FragColor = vec4(colour * (0.8 + 0.2 * lines), 1.0);
}
