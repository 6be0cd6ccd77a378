// fxSmartGama3: the average brightness of the source region under this pixel, in all channels.
uniform sampler2D fxSmartGama3Tex;
const vec3 LUMA = vec3(0.299, 0.587, 0.114);

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    float sum = 0.0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            sum += dot(texture2D(fxSmartGama3Tex, uv + (vec2(float(i), float(j)) - 1.5) * vec2(2.0 / 512.0)).rgb, LUMA);
    float average = sum / 16.0;
    gl_FragColor = vec4(average, average, average, 1.0);
}
