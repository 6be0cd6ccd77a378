// The window depth of a caster seen from a parallel or spot light, packed over red, green and blue
// (8 bits each, red the highest).
void main()
{
    float d = gl_FragCoord.z * 255.0;
    float r = floor(d);
    float g = floor(fract(d) * 255.0);
    float b = floor(fract(fract(d) * 255.0) * 255.0);
    gl_FragColor = vec4(r, g, b, 255.0) / 255.0;
}
