// fxScannerWave: a scanner ring that grows with the game time since the scan (param.x start,
// param.y length in milliseconds).
uniform sampler2D fxScannerWaveTex0;
uniform sampler2D fxScannerWaveTex1;
uniform float fxScannerWaveTime;
uniform float fxScannerGameTime;
uniform vec4 fxScannerWaveParam;
void main()
{
    vec2 uv = gl_TexCoord[0].st;
    float age = clamp((fxScannerGameTime - fxScannerWaveParam.x) / max(fxScannerWaveParam.y, 1.0), 0.0, 1.0);
    float ring = texture2D(fxScannerWaveTex1, vec2(clamp(length(uv - 0.5) * 2.0 - age + 0.5, 0.0, 1.0), 0.5)).r;
    vec4 pattern = texture2D(fxScannerWaveTex0, uv + vec2(fxScannerWaveTime, 0.0));
    gl_FragColor = vec4(pattern.rgb * ring * (1.0 - age), 1.0);
}
