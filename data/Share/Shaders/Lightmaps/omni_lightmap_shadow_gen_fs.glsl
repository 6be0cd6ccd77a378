// Only the depth counts; the other half-space is left to the second map.
varying float side;

void main()
{
    if (side < 0.0)
        discard;
    gl_FragColor = vec4(1.0);
}
