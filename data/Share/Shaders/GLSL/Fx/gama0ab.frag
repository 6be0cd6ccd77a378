// fxSmartGama0AB: the adapted brightness moves a tenth of the way to the current one each frame.
uniform sampler2D fxSmartGama0ABTex0;
uniform sampler2D fxSmartGama0ABTex1;
void main()
{
    float adapted = texture2D(fxSmartGama0ABTex0, vec2(0.5)).r;
    float current = texture2D(fxSmartGama0ABTex1, vec2(0.5)).r;
    float next = clamp(mix(adapted, current, 0.1), 0.0, 1.0);
    gl_FragColor = vec4(next, next, next, 1.0);
}
