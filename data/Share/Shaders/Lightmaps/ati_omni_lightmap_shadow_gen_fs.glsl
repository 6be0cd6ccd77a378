// The distance over maxDepth packed over red, green and blue (8 bits each, red the highest).
varying float side;
varying float depth;

void main()
{
    if (side < 0.0)
        discard;
    float d = clamp(depth, 0.0, 1.0) * 255.0;
    float r = floor(d);
    float g = floor(fract(d) * 255.0);
    float b = floor(fract(fract(d) * 255.0) * 255.0);
    gl_FragColor = vec4(r, g, b, 255.0) / 255.0;
}
