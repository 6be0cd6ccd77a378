// heatEmitter: the surface's heat from its thermal row (x base, y noise amount, z offset), read
// by the thermal view as brightness.
uniform sampler2D thermoTxtr0;
uniform vec4 thermoPar;
void main()
{
    float noise = texture2D(thermoTxtr0, gl_TexCoord[0].st * 4.0).r;
    float heat = clamp(thermoPar.x + thermoPar.z + thermoPar.y * (noise - 0.5), 0.0, 1.0);
    gl_FragColor = vec4(heat, heat, heat, 1.0);
}
